#pragma once

#include "common/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QString>

// The text of a PDF as pdftotext reads it (layout kept), or empty when it cannot be read.
inline QString PdfText(const QString& file)
{
    const testsupport::ProcessResult r = testsupport::RunProcess("pdftotext", {"-layout", file, "-"});
    return r.exitCode == 0 ? r.out : QString();
}

// The number of pages pdfinfo reports, or -1.
inline int PdfPageCount(const QString& file)
{
    const testsupport::ProcessResult r = testsupport::RunProcess("pdfinfo", {file});
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(r.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A value of the PDF's information dictionary ("Creator", "Title"), as pdfinfo reports it.
inline QString PdfInfo(const QString& file, const QString& key)
{
    const testsupport::ProcessResult r = testsupport::RunProcess("pdfinfo", {file});
    const QRegularExpressionMatch m = QRegularExpression("(?m)^" + key + ":\\s+(.*)$").match(r.out);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Keeps a copy of a PDF a test wrote in $REP_KEEP_PDF_DIR, when set, for looking at it.
inline void KeepPdfCopy(const QString& file, const QString& name)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    if (dir.isEmpty())
        return;
    QFile::remove(dir + '/' + name);
    QFile::copy(file, dir + '/' + name);
}

// Saves a picture of a window in $REP_KEEP_PDF_DIR, when set, for looking at it.
template <typename Widget> void KeepScreenshot(Widget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + '/' + name);
}

// The words of a PDF with their boxes in points from the page's top-left corner, and the page
// sizes, as pdftotext -bbox reads them.
struct PdfWords
{
    struct Word
    {
        int page = 0;
        QString text;
        QRectF box;
    };
    QList<QSizeF> pages;
    QList<Word> words;

    QStringList texts(int page) const
    {
        QStringList result;
        for (const Word& w : words)
            if (w.page == page)
                result << w.text;
        return result;
    }
};

inline PdfWords ReadPdfWords(const QString& file)
{
    PdfWords result;
    const testsupport::ProcessResult r = testsupport::RunProcess("pdftotext", {"-bbox", file, "-"});
    static const QRegularExpression tag(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    for (auto it = tag.globalMatch(r.out); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!m.captured(1).isEmpty()) {
            result.pages << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        QString text = m.captured(7);
        text.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
        result.words.append({int(result.pages.size()) - 1, text,
                             QRectF(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                                    QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()))});
    }
    return result;
}
