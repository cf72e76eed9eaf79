/*
 * Produces the demo files a client downloads: JPEG pictures painted with QPainter, zip archives
 * written with libzip, and PDF bank slips. FileStore::filePath accepts a bare file name and serves
 * a plain file already in the folder. Otherwise it asks generate to build the file from its name:
 * the advertising archive of slides with their area files and banner, the update archive, or a
 * product-picture archive whose product range comes from ARQUIVO_IMAGEM in the database. Archives
 * are written to a temporary file and renamed into place, and one mutex covers file lookup,
 * generation and the in-memory slip cache of bankSlipPdf.
 */
#include "DemoFiles.h"

#include "store/Database.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <initializer_list>
#include <zip.h>

// Category under which the zip and database failures below are logged.
Q_LOGGING_CATEGORY(lcFiles, "salesserver.files")

namespace salesserver {

namespace {

// A line of text on a demo picture, in the pen the painter holds.
struct TextLine
{
    QRect rect;
    // Qt alignment and word-wrap flags, passed straight to drawText.
    int flags;
    // Font size in pixels, so the text scales with the picture it is drawn on.
    int pixelSize;
    bool bold;
    QString text;
};

void DrawLines(QPainter& painter, std::initializer_list<TextLine> lines)
{
    // One font is reused; each line sets its own size and weight before drawing, while the pen and
    // brush stay whatever the caller set.
    QFont font(QStringLiteral("DejaVu Sans"));
    for (const TextLine& line : lines) {
        font.setPixelSize(line.pixelSize);
        font.setBold(line.bold);
        painter.setFont(font);
        painter.drawText(line.rect, line.flags, line.text);
    }
}

QByteArray JpegBytes(const QImage& image, int quality)
{
    // Encodes into an in-memory buffer at the given JPEG quality, so no temporary file is
    // involved.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

} // namespace

QByteArray DemoPicture(const QString& title, const QString& subtitle, int width, int height, int hue)
{
    // Format_RGB32 has no alpha channel, and the gradient fill below covers every pixel of the new
    // image.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    // Both ends share the hue, with the top-left end lighter and less saturated; hue % 360 keeps
    // the hue in QColor's range, so a product ID of 100001 times 37 gives hue 317.
    gradient.setColorAt(0, QColor::fromHsv(hue % 360, 90, 250));
    gradient.setColorAt(1, QColor::fromHsv(hue % 360, 200, 170));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 3));
    // A translucent ring centred at a quarter of the width, with a radius of 28% of the height.
    painter.drawEllipse(QPointF(width * 0.25, height * 0.5), height * 0.28, height * 0.28);
    painter.setPen(Qt::white);
    // Places the title in the upper right half and the word-wrapped subtitle in the lower third;
    // sizes scale with the height, with floors of 10 and 8 pixels, so a 240x180 product picture
    // gets 25 and 15 pixels.
    DrawLines(painter, {{QRect(width / 2 - 10, 0, width / 2 + 5, height / 2), Qt::AlignCenter,
                         qMax(10, height / 7), true, title},
                        {QRect(4, height * 2 / 3, width - 8, height / 3), Qt::AlignCenter | Qt::TextWordWrap,
                         qMax(8, height / 12), false, subtitle}});
    // The painter must end before the image is encoded, so that all drawing has reached the image.
    painter.end();
    return JpegBytes(image, 80);
}

QByteArray DemoSlidePicture(const DemoSlide& slide)
{
    // Fixed 800x450 canvas; the area rectangles of the demo slides are in these pixel coordinates,
    // and the area file repeats them.
    const int width = 800;
    const int height = 450;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv(slide.hue % 360, 110, 245));
    gradient.setColorAt(1, QColor::fromHsv(slide.hue % 360, 210, 150));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    DrawLines(painter,
              {{QRect(30, 40, width - 60, 90), Qt::AlignLeft | Qt::AlignVCenter, 54, true, slide.title},
               {QRect(32, 135, width - 64, 60), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, 24,
                false, slide.subtitle}});
    for (const DemoArea& area : slide.areas) {
        // An area with an empty type is a placeholder that keeps the numbers of later areas and
        // draws nothing.
        if (area.tipo.isEmpty())
            continue;
        painter.setPen(QPen(QColor(255, 255, 255, 230), 3));
        painter.setBrush(QColor(0, 0, 0, 70));
        // Inset by 2 pixels so the 3-pixel border stays inside the area that the area file
        // reports.
        painter.drawRoundedRect(QRectF(area.rect).adjusted(2, 2, -2, -2), 12, 12);
        // Puts the label in the top of the box, leaving 50 pixels at the bottom for a caption;
        // LINK areas offer to open the site, and every other type offers to show the products.
        DrawLines(
            painter,
            {{area.rect.adjusted(12, 10, -12, -50), Qt::AlignCenter | Qt::TextWordWrap, 22, true, area.label},
             {area.rect.adjusted(12, area.rect.height() - 48, -12, -10), Qt::AlignCenter, 15, false,
              area.tipo == QLatin1String("LINK") ? QStringLiteral("Abrir o site")
                                                 : QStringLiteral("Ver os produtos")}});
    }
    painter.end();
    return JpegBytes(image, 85);
}

QByteArray DemoAreaFile(const DemoSlide& slide)
{
    QByteArray text;
    // Writes one section per non-empty area, numbered by its index plus one, so skipped areas
    // leave gaps: the third slide writes only [IMAGEM2]. Lines end in CRLF.
    for (int n = 0; n < slide.areas.size(); ++n) {
        const DemoArea& area = slide.areas[n];
        if (area.tipo.isEmpty())
            continue;
        // Each arg call fills the lowest remaining placeholder, so the calls must stay in the
        // order %1..%7. QRect right() and bottom() are inclusive, so QRect(40, 250, 220, 160)
        // gives DIREITAX=259 and DIREITAY=409.
        text += QStringLiteral("[IMAGEM%1]\r\nTIPO=%2\r\nVALOR=%3\r\nESQUERDAX=%4\r\nESQUERDAY=%5\r\n"
                               "DIREITAX=%6\r\nDIREITAY=%7\r\n")
                    .arg(n + 1)
                    .arg(area.tipo, area.valor)
                    .arg(area.rect.left())
                    .arg(area.rect.top())
                    .arg(area.rect.right())
                    .arg(area.rect.bottom())
                    .toUtf8();
    }
    return text;
}

QByteArray DemoBannerPicture()
{
    // A 1400x46 strip with a left-to-right gradient; the two texts start at x 20 and x 320 on the
    // same line.
    const int width = 1400;
    const int height = 46;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(0x8a, 0x1c, 0x12));
    gradient.setColorAt(1, QColor(0xd9, 0x4a, 0x1e));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    DrawLines(painter, {{QRect(20, 0, 600, height), Qt::AlignLeft | Qt::AlignVCenter, 22, true,
                         QStringLiteral("NORVEX AUTOPEÇAS")},
                        {QRect(320, 0, 700, height), Qt::AlignLeft | Qt::AlignVCenter, 15, false,
                         QStringLiteral("Ofertas da semana para a sua oficina")}});
    painter.end();
    return JpegBytes(image, 85);
}

FileStore::FileStore(const QString& folder, const QString& databasePath)
    : m_folder(folder), m_databasePath(databasePath)
{
    // Creates the folder and any missing parents, so that generated files have a place to go.
    QDir().mkpath(m_folder);
}

QString FileStore::filePath(const QString& name)
{
    // Accepts only a bare name of letters, digits, underscore, dot and hyphen that starts with a
    // letter, digit or underscore, and rejects any "..": "fotos.zip" passes, while "a/b.zip", ".x"
    // and "a..zip" give an empty path.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*$"));
    if (!safe.match(name).hasMatch() || name.contains(QLatin1String("..")))
        return {};
    const QString path = QDir(m_folder).filePath(name);
    // Held through both the check and the generation, so two requests for a missing file cannot
    // build it at the same time; the second request finds the finished file.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only a plain file of the folder itself is served: a link (to a file or a folder anywhere)
    // is not followed, whatever it points at.
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return {};
    // An existing entry that is not a regular file, such as a folder, is refused rather than
    // generated.
    if (info.exists())
        return info.isFile() ? path : QString();
    // A missing file is generated on demand; any generation failure gives an empty path.
    return generate(name, path) ? path : QString();
}

bool FileStore::writeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    // Builds the archive beside the target and replaces the target only once the archive is
    // complete, so a failed write never leaves a partial file under the served name; a temporary
    // left from an earlier attempt is removed first.
    const QString temporary = path + QStringLiteral(".tmp");
    QFile::remove(temporary);
    int error = 0;
    // ZIP_TRUNCATE starts from an empty archive even if the temporary file exists; error receives
    // libzip's code when opening fails.
    zip_t* archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        qCWarning(lcFiles) << "não foi possível criar" << temporary << "erro" << error;
        return false;
    }
    for (const auto& entry : entries) {
        // The buffers stay alive in `entries` until zip_close writes them.
        zip_source_t* source =
            zip_source_buffer(archive, entry.second.constData(), zip_uint64_t(entry.second.size()), 0);
        // The last argument 0 tells libzip not to free the buffer. When zip_file_add fails, the
        // source still belongs to the caller and is freed here; ZIP_FL_OVERWRITE lets a repeated
        // entry name replace the earlier entry.
        if (!source ||
            zip_file_add(archive, entry.first.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            if (source)
                zip_source_free(source);
            qCWarning(lcFiles) << "falha ao incluir" << entry.first << zip_strerror(archive);
            // Discards the archive without writing it, then removes whatever temporary file
            // exists.
            zip_discard(archive);
            QFile::remove(temporary);
            return false;
        }
    }
    // zip_close is where libzip reads the buffers and writes the file; if it fails, the archive is
    // still open and must still be discarded.
    if (zip_close(archive) < 0) {
        qCWarning(lcFiles) << "falha ao gravar" << temporary << zip_strerror(archive);
        zip_discard(archive);
        QFile::remove(temporary);
        return false;
    }
    // The old file is removed first because QFile::rename does not overwrite an existing target;
    // the result is that of the rename.
    QFile::remove(path);
    return QFile::rename(temporary, path);
}

bool FileStore::generate(const QString& name, const QString& path)
{
    QList<QPair<QString, QByteArray>> entries;
    if (name == AdvertisingArchive()) {
        // Three slides of the start page, each with its areas drawn where its area file puts them,
        // and the bottom banner. The areas open products of the demo catalogue.
        const QList<DemoSlide> slides{
            {QStringLiteral("OFERTAS DA SEMANA"),
             QStringLiteral("Pause a apresentação e clique em uma oferta"),
             20,
             {{QStringLiteral("GRUPO"), QStringLiteral("FREIOS"), QRect(40, 250, 220, 160),
               QStringLiteral("Linha de freios")},
              {QStringLiteral("GRUPO"), QStringLiteral("SUSPENSAO,DIRECAO"), QRect(290, 250, 220, 160),
               QStringLiteral("Suspensão e direção")},
              {QStringLiteral("LINK"), QStringLiteral("www.norvex.com.br/ofertas"), QRect(540, 250, 220, 160),
               QStringLiteral("Todas as ofertas no site")}}},
            {QStringLiteral("LINHA DE FREIOS"),
             QStringLiteral("Pastilhas, discos e sapatas das melhores marcas"),
             110,
             {{QStringLiteral("FORNECEDOR"), QStringLiteral("TECNOFREIO,FORTIS"), QRect(60, 250, 320, 160),
               QStringLiteral("Marcas TECNOFREIO e FORTIS")},
              {QStringLiteral("PRODUTO"), QStringLiteral("100001,100002,100003"), QRect(420, 250, 320, 160),
               QStringLiteral("Destaques da semana")}}},
            {QStringLiteral("SUSPENSÃO COMPLETA"),
             QStringLiteral("Amortecedores, pivôs, bieletas e buchas"),
             200,
             {{}, // the file describes area 2 only
              {QStringLiteral("GRUPO"), QStringLiteral("SUSPENSAO"), QRect(60, 250, 680, 160),
               QStringLiteral("Veja a linha completa")}}},
        };
        // Slide 0 uses the plain names fundo_principal.jpg and links.ini; later slides append
        // their index, giving fundo_principal1.jpg, links1.ini, fundo_principal2.jpg and
        // links2.ini.
        for (int i = 0; i < slides.size(); ++i) {
            const QString suffix = i == 0 ? QString() : QString::number(i);
            entries.append(
                {QStringLiteral("fundo_principal%1.jpg").arg(suffix), DemoSlidePicture(slides[i])});
            entries.append({QStringLiteral("links%1.ini").arg(suffix), DemoAreaFile(slides[i])});
        }
        // The banner is shared by all slides and written once.
        entries.append({QStringLiteral("rodape_principal.jpg"), DemoBannerPicture()});
        return writeZip(path, entries);
    }
    // The update archive holds only a text notice.
    if (name == UpdateArchive()) {
        entries.append(
            {QStringLiteral("LEIAME-ATUALIZACAO.txt"),
             QByteArrayLiteral("Pacote de atualização de demonstração do servidor de referência.\r\n"
                               "Substitua este arquivo pelo pacote real da nova versão.\r\n")});
        return writeZip(path, entries);
    }
    // A product-picture archive listed in ARQUIVO_IMAGEM.
    try {
        // Opened read-only for this lookup alone; db goes out of scope when the try block ends,
        // before the archive is written.
        store::Database db = store::Database::open(m_databasePath, store::Database::OpenMode::ReadOnly);
        db.setBusyTimeout(30000);
        const store::Rows range = db.select(
            QStringLiteral("SELECT PR_ID_INICIAL, PR_ID_FINAL FROM ARQUIVO_IMAGEM WHERE NOME_ARQUIVO = :N"),
            {{QStringLiteral(":N"), name}});
        // A name not listed in ARQUIVO_IMAGEM is not generated, so filePath gives an empty path
        // and no file is created.
        if (range.isEmpty())
            return false;
        // Selects the products whose ID lies in the file's inclusive range and that have a picture
        // name, in ID order; products without a picture name get no entry.
        const store::Rows products = db.select(
            QStringLiteral(
                "SELECT PR_NOME_IMAGEM, PR_DESCRI2, PR_ID FROM PRODUTO WHERE PR_ID BETWEEN :A AND :B AND "
                "PR_NOME_IMAGEM IS NOT NULL ORDER BY PR_ID"),
            {{QStringLiteral(":A"), range.value(0, QStringLiteral("PR_ID_INICIAL"))},
             {QStringLiteral(":B"), range.value(0, QStringLiteral("PR_ID_FINAL"))}});
        for (int r = 0; r < products.size(); ++r) {
            const QString picture = products.text(r, QStringLiteral("PR_NOME_IMAGEM"));
            // Each picture is stored as its name plus .jpg, titled with that name and subtitled
            // with PR_DESCRI2, and its hue comes from the product ID.
            entries.append({picture + QStringLiteral(".jpg"),
                            DemoPicture(picture, products.text(r, QStringLiteral("PR_DESCRI2")), 240, 180,
                                        int(products.number(r, QStringLiteral("PR_ID"))) * 37)});
        }
    } catch (const store::DbError& e) {
        // A database failure is logged and counts as a failed generation, so no archive is
        // written.
        qCWarning(lcFiles) << "falha ao ler as imagens de" << name << e.message();
        return false;
    }
    return writeZip(path, entries);
}

QByteArray FileStore::bankSlipPdf(const BankSlipData& slip)
{
    // Shares the mutex with filePath, so slip rendering and file generation never run at the same
    // time; m_slips keeps every rendered slip for as long as the FileStore lives.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keyed by document and control number joined by a newline; operator[] inserts an empty entry
    // on first use, and the reference lets the PDF be written straight into the cache.
    QByteArray& bytes = m_slips[slip.document + u'\n' + QString::number(slip.control)];
    // A slip already rendered is returned as stored, so the same document and control are never
    // rendered twice, even if the other fields differ.
    if (!bytes.isEmpty())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and painter live in this inner block: their destruction finishes the PDF into
        // the buffer before bytes is returned.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one unit is one point, so A4 is about 595 units wide, and the
        // 515-wide box starting at x 40 leaves about 40 on each side.
        writer.setResolution(72);
        writer.setTitle(QStringLiteral("Boleto %1").arg(slip.document));
        writer.setCreator(QStringLiteral("salesserver"));
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        painter.setFont(font);
        // Brazilian Portuguese formatting writes the value with a decimal comma and dot grouping,
        // so 1234.5 appears as 1.234,50.
        const QLocale br(QLocale::Portuguese, QLocale::Brazil);
        int y = 40;
        // Draws a label at x 40 and its value at x 200 on the current baseline, then moves down 18
        // units.
        auto line = [&](const QString& label, const QString& value) {
            painter.drawText(40, y, label);
            painter.drawText(200, y, value);
            y += 18;
        };
        font.setPixelSize(16);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(40, y, QStringLiteral("NORVEX DISTRIBUIDORA DE AUTOPEÇAS - SEGUNDA VIA DE BOLETO"));
        // After the title at 40 the first field sits at 70; eight fields end at 214, and the box
        // starts 10 lower, at 224.
        y += 30;
        font.setPixelSize(11);
        font.setBold(false);
        painter.setFont(font);
        line(QStringLiteral("Documento:"), slip.document);
        line(QStringLiteral("Controle:"), QString::number(slip.control));
        line(QStringLiteral("Pagador:"), slip.customer);
        line(QStringLiteral("CNPJ/CPF:"), slip.customerDocument);
        line(QStringLiteral("Endereço:"), slip.address);
        line(QStringLiteral("Emissão:"), slip.issued.toString(QStringLiteral("dd/MM/yyyy")));
        line(QStringLiteral("Vencimento:"), slip.due.toString(QStringLiteral("dd/MM/yyyy")));
        line(QStringLiteral("Valor:"), QStringLiteral("R$ ") + br.toString(slip.value, 'f', 2));
        y += 10;
        painter.drawRect(40, y, 515, 60);
        // A demonstration bar pattern derived from the control number, not a bank's code.
        qint64 seed = slip.control * 7919 + 17;
        // Steps x by 3 from 50 to 537, each step advancing a linear congruential value masked to
        // 31 bits; a step draws a bar 1 or 2 units wide unless the value is divisible by 3, so
        // about a third of the slots stay blank.
        for (int x = 50; x < 540; x += 3) {
            seed = (seed * 1103515245 + 12345) & 0x7fffffff;
            if (seed % 3 != 0)
                painter.fillRect(x, y + 8, (seed % 2) + 1, 44, Qt::black);
        }
        // The disclaimer sits 20 units below the 60-unit box.
        painter.drawText(40, y + 80, QStringLiteral("Documento de demonstração, sem valor bancário."));
    }
    return bytes;
}

} // namespace salesserver
