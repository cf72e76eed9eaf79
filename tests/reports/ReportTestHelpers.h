#pragma once

#include "common/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>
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
