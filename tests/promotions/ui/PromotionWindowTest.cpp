/*
 * Drives the promotion-assembly window through its real widgets against a fresh database holding a
 * test catalogue, with every dialog and outside service replaced by recording lambdas. The fixture
 * owns the database, the message recorder and the queues that feed answers in, and show() wires
 * those into each window before showing it. Each test then acts on named child widgets or public
 * slots and checks three places: the window's visible state, the rows in the database, and what
 * the fakes recorded. The last test opens the window from the main form's side bar instead of
 * building it directly.
 */
#include "PromotionFixture.h"
#include "app/PromotionWindows.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/IniFile.h"
#include "common/ui/MessageBox.h"
#include "promotions/PromotionStore.h"
#include "promotions/ui/TfrmMontagemPromocoes.h"
#include "reports/ReportDocument.h"
#include "support/FreshDatabase.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>

using testsupport::child;
using testsupport::type;

namespace {

// Saves a picture of a window, or writes a report, in $REP_KEEP_PDF_DIR when set.
void Keep(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    // An unset or empty variable skips the save, so ordinary runs write nothing; the name's suffix
    // picks the picture format.
    if (!dir.isEmpty())
        widget->grab().save(dir + '/' + name);
}
void Keep(const reports::ReportDocument& document, const QString& name)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    // The report overload renders the document to a PDF file rather than grabbing pixels.
    if (!dir.isEmpty())
        reports::WritePdf(document, dir + '/' + name);
}

// Each test gets a new application context, settings file, images folder and database, so no state
// carries over between tests.
class PromotionWindow : public ::testing::Test
{
protected:
    PromotionWindow()
    {
        // Resets the global context before pointing it at the temporary folder, so paths from an
        // earlier test cannot leak in.
        App() = AppContext();
        App().SetAppDir(dir.path());
        QDir().mkpath(App().ImagesDir);
        promotionstest::InsertCatalogue(db);
        // Without this, closing the last visible window by Escape would quit the application in
        // the middle of the test run.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Builds a window on the fixture's database and replaces its dialogs with fakes before it is
    // shown, so nothing modal ever blocks the test; each call wires a fresh window to the same
    // fixture state.
    TfrmMontagemPromocoes* show()
    {
        auto* window = new TfrmMontagemPromocoes(db);
        TfrmMontagemPromocoes::Services services;
        // Records "title|current" for each prompt and answers with the next queued name; an empty
        // queue answers nothing, which the window treats as a cancel.
        services.askName = [this](QWidget*, const QString& title, const QString& current) {
            asked << title + '|' + current;
            std::optional<QString> answer;
            if (!names.empty()) {
                answer = names.front();
                names.pop_front();
            }
            return answer;
        };
        // Records the title offered for the list and always returns listChoice, which tests change
        // before pressing a button.
        services.chooseListType = [this](const QString& title, QWidget*) {
            listTitles << title;
            return listChoice;
        };
        services.viewReport = [this](const reports::ReportDocument& document, QWidget*) {
            viewed.push_back(document);
        };
        services.sendMail = [this](QWidget*, const QString& attachment) { mailed << attachment; };
        // Counts each import and hands the window the whole imported list at once through its own
        // add callback.
        services.importItems = [this](QWidget*, QPoint, std::function<void(const QStringList&)> add) {
            ++imports;
            add(imported);
        };
        window->SetServices(std::move(services));
        window->resize(1150, 640);
        window->show();
        // EXPECT rather than ASSERT: ASSERT cannot return from a function that returns a pointer.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // Counts every stored item of the promotion, including products the window does not list.
    int itemRows(qint64 id)
    {
        return db.scalar("SELECT COUNT(*) FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", id}})
            .toInt();
    }
    // Only the codes the window lists, in its current order; hidden products never appear here.
    QStringList codes(const TfrmMontagemPromocoes* window)
    {
        QStringList list;
        for (const promotions::AssemblyItem& item : window->Itens())
            list << item.CODIGO_PRODUTO;
        return list;
    }
    // Reloads the settings file on every call, so it shows what the window has already written to
    // disk.
    QString setting(const QString& key)
    {
        IniFile file(App().SettingsPath());
        file.load();
        return file.value("MONTAGEM PROMOCAO", key);
    }
    // A 300x420 solid-colour JPG in the images folder, enough for the window to find a background
    // or header picture by file name.
    void picture(const QString& name)
    {
        QImage image(300, 420, QImage::Format_RGB32);
        image.fill(QColor(0xff, 0xd7, 0x00));
        ASSERT_TRUE(image.save(QDir(App().ImagesDir).filePath(name), "JPG"));
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    MessageRecorder messages;
    // Answers for askName, consumed front first.
    std::deque<QString> names;
    QStringList asked;
    QStringList listTitles;
    // By default the list uses the tml4C5L model with an empty title and both flags set.
    TTipoLista listChoice{TModeloLista::tml4C5L, QString(), true, true};
    std::vector<reports::ReportDocument> viewed;
    QStringList mailed;
    QStringList imported;
    int imports = 0;
};

} // namespace

// New promotions are selected by their own row, whatever their names; renamed as typed;
// products added by code once each; deleted with their items.
TEST_F(PromotionWindow, CreatesRenamesFillsAndDeletesPromotions)
{
    // An older promotion already exists and, being the only one, is selected when the window
    // opens.
    const qint64 older = promotions::CreatePromotion(db, "QUEIMA").id;
    QPointer<TfrmMontagemPromocoes> window = show();
    auto* grid = child<QTableView>(window, "dbgPromocao");
    auto* items = child<QTableView>(window, "dbgItens");
    auto* code = child<QLineEdit>(window, "edCodProduto");
    auto* count = child<QLabel>(window, "lbQuantidade");
    auto* add = child<QPushButton>(window, "btAdicionarProduto");
    auto* list = child<QPushButton>(window, "btListaPrecos");
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(window->PromocaoSelecionada(), older);
    EXPECT_TRUE(add->isEnabled());
    // Adding stays possible with an empty promotion; only the price list needs items.
    EXPECT_FALSE(list->isEnabled()); // no items

    // The same name twice: the second is selected by its own id.
    names = {"queima", "", QString(41, u'x')};
    // The names queued are "queima", an empty text and 41 characters; the first is accepted, the
    // next two fail the length check, and the empty queue then cancels.
    window->btNovaPromocaoClick();
    const qint64 created = window->PromocaoSelecionada();
    EXPECT_GT(created, older);
    // The new row shows the name in capitals, the same text as the older one, yet the selection is
    // the new id.
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 0).data().toString(),
              QStringLiteral("QUEIMA"));
    EXPECT_TRUE(code->hasFocus());
    // The prompt for a new promotion starts empty, as the text after the bar shows.
    EXPECT_EQ(asked.value(0), QStringLiteral("Nova promoção (Máximo 40 caracteres)|"));
    window->btNovaPromocaoClick();
    window->btNovaPromocaoClick();
    // Both the empty name and the 41-character name give the same message and leave the selection
    // on the created promotion.
    EXPECT_EQ(messages.texts(), QStringList(2, QStringLiteral("Tamanho da descrição inválido.")));
    EXPECT_EQ(window->PromocaoSelecionada(), created);
    window->btNovaPromocaoClick(); // cancelled: nothing
    // Only the older and the first created promotion exist: failed and cancelled prompts insert
    // nothing.
    EXPECT_EQ(promotions::ListPromotions(db).size(), 2u);
    messages.clear();

    // By code, twice, and an unknown code.
    type(code, "f-1");
    EXPECT_EQ(code->text(), QStringLiteral("F-1")); // typed in capitals
    // Enter adds the product, clears the field and shows the product's description.
    testsupport::pressEnter(code);
    EXPECT_EQ(codes(window), QStringList{"F-1"});
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_EQ(child<QLabel>(window, "lbDescricaoProduto")->text(), QStringLiteral("FILTRO - OLEO MOTOR GOL"));
    type(code, "F-1");
    testsupport::pressEnter(code);
    // A second Enter with the same code adds no second row.
    EXPECT_EQ(itemRows(created), 1);
    type(code, "NADA");
    testsupport::pressEnter(code);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Produto não localizado.")});
    EXPECT_TRUE(code->hasFocus());
    // The count label and the enabled list button follow the one listed product; the unknown code
    // left the field focused for correction.
    EXPECT_EQ(count->text(), QStringLiteral("1 produtos lançados."));
    EXPECT_TRUE(list->isEnabled());
    messages.clear();
    code->clear();

    // By criteria: a group holding F-1 already and the hidden OCULTO; a supplier with nothing new.
    auto* group = child<QComboBox>(window, "cbGrupo");
    // The group list starts with a blank entry that means no group.
    EXPECT_EQ(group->itemText(0), QString());
    group->setCurrentIndex(group->findText("FILTROS"));
    add->click();
    EXPECT_EQ(itemRows(created), 2);              // OCULTO added, F-1 not again
    EXPECT_EQ(codes(window), QStringList{"F-1"}); // unreleased products are not listed
    // The supplier field is a filter on its own; when nothing new matches, a message is shown
    // instead of a silent no-op.
    child<QLineEdit>(window, "edMontadora")->setText("SCANIA");
    add->click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Nenhum produto encontrado para a opção escolhida.")});
    messages.clear();

    // Rename by a double-click, the text as typed.
    names = {"Queima de Verão"};
    // The rename prompt offers the current stored name after the bar and stores the new text
    // without forcing capitals.
    window->renamePromotion();
    EXPECT_EQ(asked.last(), QStringLiteral("Descrição promoção (Máximo 40 caracteres)|QUEIMA"));
    EXPECT_EQ(window->PromocaoSelecionada(), created);
    EXPECT_EQ(promotions::ListPromotions(db)[0].DESCRICAO, QStringLiteral("Queima de Verão"));

    // Delete on the items grid asks, then deletes; "No" keeps it.
    messages.queueAnswers({DialogButton::No, DialogButton::Yes});
    // Delete acts on whichever grid has focus; here the items grid, so only the item is at stake.
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Delete);
    EXPECT_EQ(codes(window), QStringList{"F-1"});
    // The first answer (No) kept the item; the second (Yes) removes it, and the same question was
    // asked both times.
    QTest::keyClick(items, Qt::Key_Delete);
    EXPECT_EQ(messages.texts(),
              QStringList(2, QStringLiteral("Tem certeza que deseja excluir o item F-1 da promoção? ")));
    EXPECT_TRUE(codes(window).isEmpty());
    EXPECT_TRUE(count->text().isEmpty());
    messages.clear();

    // Delete on the promotions grid takes the promotion with its remaining (hidden) item.
    messages.setDefaultAnswer(DialogButton::Yes);
    grid->setFocus();
    // Deleting the promotion also removes its hidden item, which the items grid never showed.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Tem certeza que deseja excluir a promoção Queima de Verão? ")});
    EXPECT_EQ(itemRows(created), 0);
    // With the selected promotion gone, the selection falls back to the remaining one.
    EXPECT_EQ(window->PromocaoSelecionada(), older);

    // Escape closes the window.
    QTest::keyClick(grid, Qt::Key_Escape);
    // The window may be destroyed on close or only hidden; the QPointer covers both.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    // Deleting a null pointer does nothing, so this frees the window only when closing did not.
    delete window.data();
}

// The customer and the tax choices reprice the items; an unknown customer is told and prices
// without ST; a cleared customer keeps its table.
TEST_F(PromotionWindow, CustomerAndTaxChoicesPriceTheItems)
{
    // Two products are stored before the window opens, so it lists them on its first load.
    const qint64 id = promotions::CreatePromotion(db, "PRECOS").id;
    promotions::AddProducts(db, id, {"F-1", "F-2"});
    TfrmMontagemPromocoes* window = show();
    auto* customer = child<QLineEdit>(window, "edCodCliente");
    auto* name = child<QLineEdit>(window, "edNomeCliente");
    auto* withST = child<QRadioButton>(window, "rbComST");
    auto* withIPI = child<QRadioButton>(window, "rbComIPI");
    // No tax is added by default, which gives the base price of R$ 90,00.
    EXPECT_TRUE(child<QRadioButton>(window, "rbSemST")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(window, "rbSemIPI")->isChecked());
    // Reads the price text as the grid would show it, or an empty text for an unlisted code.
    const auto price = [window](const char* code) {
        for (const promotions::AssemblyItem& item : window->Itens())
            if (item.CODIGO_PRODUTO == QLatin1String(code))
                return item.LiquidoTela;
        return QString();
    };
    EXPECT_EQ(price("F-1"), QStringLiteral("R$ 90,00"));

    // Customer 12 switches the price table: F-1 goes from R$ 90,00 to R$ 171,00.
    type(customer, "12");
    testsupport::pressEnter(customer);
    EXPECT_EQ(name->text(), QStringLiteral("AUTO PECAS SILVA"));
    EXPECT_EQ(price("F-1"), QStringLiteral("R$ 171,00"));
    withIPI->setChecked(true);
    // IPI raises R$ 171,00 by 10% to R$ 188,10.
    EXPECT_EQ(price("F-1"), QStringLiteral("R$ 188,10"));
    withST->setChecked(true);
    // ST is applied on top of the IPI price; no message is raised for a known customer.
    EXPECT_EQ(price("F-1"), QStringLiteral("R$ 218,37"));
    EXPECT_TRUE(messages.texts().isEmpty());

    // An unknown code clears the name and keeps focus on the code field.
    type(customer, "99");
    testsupport::pressEnter(customer);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Cliente não localizado.")});
    EXPECT_TRUE(customer->hasFocus());
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(price("F-1"), QStringLiteral("R$ 188,10")); // no name, no ST; table 3 kept

    // An empty code is not looked up: no new message and prices unchanged.
    type(customer, "");
    testsupport::pressEnter(customer);
    EXPECT_EQ(price("F-1"), QStringLiteral("R$ 188,10"));
    EXPECT_EQ(messages.texts().size(), 1);

    // "Ordem:" sorts and is remembered.
    auto* order = child<QComboBox>(window, "cbOrdem");
    // Nine sort orders are offered; index 3 is the net price.
    ASSERT_EQ(order->count(), 9);
    EXPECT_EQ(order->itemText(3), QStringLiteral("Preço Liquido"));
    EXPECT_EQ(window->Itens().front().CODIGO_PRODUTO, QStringLiteral("F-1"));
    order->setCurrentIndex(6); // "Descrição/Montadora/Aplicação": FREIO ... before OLEO ...
    EXPECT_EQ(window->Itens().front().CODIGO_PRODUTO, QStringLiteral("F-2"));
    // The chosen index is written at once to the settings file under the promotion-assembly
    // section.
    EXPECT_EQ(setting("ORDEM"), QStringLiteral("6"));
    delete window;
    // A new window reads the stored index back and sorts its items by it from the start.
    TfrmMontagemPromocoes* again = show();
    EXPECT_EQ(child<QComboBox>(again, "cbOrdem")->currentIndex(), 6);
    EXPECT_EQ(again->Itens().front().CODIGO_PRODUTO, QStringLiteral("F-2"));
    delete again;
}

// A batch that fails is rolled back whole and its error told; the import adds through the same
// batch after asking when the promotion already has products.
TEST_F(PromotionWindow, FailedBatchIsToldAndImportAsks)
{
    const qint64 id = promotions::CreatePromotion(db, "LOTE").id;
    // The trigger aborts any insert of F-2, so a batch holding it fails partway through.
    db.exec("CREATE TRIGGER RECUSA BEFORE INSERT ON TB_ITENS_PROMOCAO WHEN NEW.CODIGO_PRODUTO = 'F-2' "
            "BEGIN SELECT RAISE(ABORT, 'produto recusado'); END");
    TfrmMontagemPromocoes* window = show();
    ASSERT_EQ(window->PromocaoSelecionada(), id);
    imported = {"F-1", "F-2"};
    window->btImportarClick(); // no items yet: no question
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(itemRows(id), 0); // F-1 rolled back with F-2
    ASSERT_EQ(messages.messages().size(), 1);
    // The database error text reaches the user inside an information message.
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Information);
    EXPECT_TRUE(messages.texts()[0].contains("produto recusado")) << messages.texts()[0].toStdString();
    // After the failure the window leaves its adding state: progress bar hidden and the
    // new-promotion button usable again.
    EXPECT_FALSE(window->AdicionandoProduto());
    EXPECT_FALSE(child<QProgressBar>(window, "pbProgresso")->isVisible());
    EXPECT_TRUE(child<QPushButton>(window, "btNovaPromocao")->isEnabled());
    messages.clear();

    // With the trigger gone, inserts of F-2 succeed again.
    db.exec("DROP TRIGGER RECUSA");
    imported = {"F-1"};
    window->btImportarClick();
    EXPECT_EQ(codes(window), QStringList{"F-1"});
    imported = {"F-2", "F-1"};
    // The promotion now holds F-1, so the import asks first; No stops it before the import service
    // is called, which keeps the count at 2.
    messages.queueAnswers({DialogButton::No});
    window->btImportarClick();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("A promoção selecionada já contém produtos lançados.\n"
                                         "Tem certeza que deseja importar mais produtos?")});
    EXPECT_EQ(imports, 2);
    messages.queueAnswers({DialogButton::Yes});
    window->btImportarClick();
    EXPECT_EQ(imports, 3);
    // Yes runs the import; only F-2 is new, so the promotion ends with two rows.
    EXPECT_EQ(itemRows(id), 2);
    delete window;
}

// The printed list leaves out products without stock and uses the promotion's header picture;
// the e-mailed file lists them all; the flyer asks about prices and needs a background.
TEST_F(PromotionWindow, ListsMailAndFlyer)
{
    const qint64 id = promotions::CreatePromotion(db, "Verão").id;
    promotions::AddProducts(db, id, {"F-1", "F-2"});
    picture("VERÃO.jpg"); // the name as stored, accents kept
    TfrmMontagemPromocoes* window = show();
    Keep(window, "montagem-promocoes.png");
    auto* contact = child<QLineEdit>(window, "edContato");
    // The contact text is printed on the list and saved to settings.
    type(contact, "Fale com Ana: (11) 5555-0000");

    // The printed list asks for its type and shows the report through viewReport without writing
    // any file.
    window->btListaPrecosClick();
    EXPECT_EQ(listTitles.value(0), QString()); // no title field
    ASSERT_EQ(viewed.size(), 1u);
    Keep(viewed[0], "lista-promocao.pdf");
    EXPECT_NE(viewed[0].findText(0, "F-1"), nullptr);
    // F-2 has no stock, so the printed list skips it while F-1 appears.
    EXPECT_EQ(viewed[0].findText(0, "F-2"), nullptr); // no stock
    EXPECT_NE(viewed[0].findText(0, "Fale com Ana: (11) 5555-0000"), nullptr);
    EXPECT_EQ(viewed[0].findText(0, "VERÃO"), nullptr); // the header picture replaces the title
    // Printing stored the contact under CONTATO.
    EXPECT_EQ(setting("CONTATO"), QStringLiteral("Fale com Ana: (11) 5555-0000"));

    listChoice.TituloLista = "OFERTAS DA SEMANA";
    listChoice.ImprimirPreco = false; // the file sent always shows prices
    listChoice.ModeloLista = TModeloLista::tml5C7L;
    // Mailing offers the promotion name in capitals as the list title and writes the PDF into the
    // PDF folder.
    window->btEnviarEmailClick();
    EXPECT_EQ(listTitles.value(1), QStringLiteral("VERÃO"));
    // The mail service gets only the file name, and the file begins with a PDF signature.
    EXPECT_EQ(mailed, QStringList{"Promocao.PDF"});
    QFile pdf(QDir(App().PdfDir).filePath("Promocao.PDF"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    // Mailing does not open the viewer: still one viewed report.
    EXPECT_EQ(viewed.size(), 1u);

    // No background at all, then the generic one; the price question decides the badges.
    messages.setDefaultAnswer(DialogButton::No);
    // With the promotion's own picture gone and no generic one yet, the flyer stops with a message
    // before asking about prices.
    QFile::remove(QDir(App().ImagesDir).filePath("VERÃO.jpg"));
    window->btFolderClick();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral(
                  "Não foi possível localizar a imagem de fundo para a promoção selecionada.")});
    // The generic background lets the flyer proceed.
    picture("fundo_folder.jpg");
    messages.clear();
    messages.queueAnswers({DialogButton::Yes});
    // Yes to the price question puts price badges on the flyer; F-2 is left out for lacking stock.
    window->btFolderClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Deseja imprimir os preços?")});
    ASSERT_EQ(viewed.size(), 2u);
    Keep(viewed[1], "folder-promocao.pdf");
    EXPECT_NE(viewed[1].findText(0, "R$ 90,00"), nullptr);
    EXPECT_EQ(viewed[1].findText(0, "F-2"), nullptr); // in stock only
    // The default answer No gives a flyer with products but no prices.
    window->btFolderClick();
    ASSERT_EQ(viewed.size(), 3u);
    EXPECT_EQ(viewed[2].findText(0, "R$ 90,00"), nullptr);
    EXPECT_NE(viewed[2].findText(0, "F-1"), nullptr);
    delete window;
}

// The side bar's " Montagem Promoções" opens the window, and a promotion made elsewhere opens it
// on that promotion.
TEST_F(PromotionWindow, SideBarAndOpeningOnAPromotion)
{
    // Every version row is marked read before the main window opens.
    db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    // Newest first: neither name order.
    const qint64 first = promotions::CreatePromotion(db, "B PRIMEIRA").id;
    promotions::CreatePromotion(db, "C SEGUNDA");
    promotions::CreatePromotion(db, "A TERCEIRA");
    TfrmPrincipal main(&db);
    // Registers the promotion windows with the main form, which makes the side-bar button able to
    // open them.
    RegisterPromotionWindows(main, db);
    // The main window is sized to the screen's available area, capped at 1366x698.
    main.resize(QGuiApplication::primaryScreen()->availableGeometry().size().boundedTo(QSize(1366, 698)));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Waits for the main form's first activation to finish before using its buttons.
    ASSERT_TRUE(QTest::qWaitFor([&main] { return main.FirstActivationDone(); }));
    QPushButton* button = main.Button("btMontagemPromocao");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral(" Montagem Promoções"));
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    // The opened window is found by its class name among the main form's open screens.
    auto* window = qobject_cast<TfrmMontagemPromocoes*>(main.TelaAberta("TfrmMontagemPromocoes"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    auto* grid = child<QTableView>(window, "dbgPromocao");
    const auto listed = [grid] {
        QStringList shown;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            shown << grid->model()->index(r, 0).data().toString();
        return shown;
    };
    // The grid lists the newest promotion first and selects it.
    EXPECT_EQ(listed(), (QStringList{"A TERCEIRA", "C SEGUNDA", "B PRIMEIRA"}));
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 0).data().toString(),
              QStringLiteral("A TERCEIRA"));
    // A click on the title sorts by it.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    // The header click sorts by name ascending: A, B, C.
    EXPECT_EQ(listed(), (QStringList{"A TERCEIRA", "B PRIMEIRA", "C SEGUNDA"}));
    Keep(&main, "main-montagem-promocoes.png");

    // Opening on a given promotion reuses the open window and moves its selection there.
    AbrePromocao(main, first);
    EXPECT_EQ(window->PromocaoSelecionada(), first);
    main.close();
}
