/*
 * Test file helpers: WriteZip builds a libzip archive from name and contents pairs, WriteFile
 * creates any missing folders before writing, and ReadFile returns the contents or a marker. Their
 * ASSERTs return from the helper only, not from the calling test.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <gtest/gtest.h>
#include <zip.h>

namespace testsupport {

using ZipEntries = QList<QPair<QString, QByteArray>>;

inline void WriteZip(const QString& path, const ZipEntries& entries)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << path.toStdString();
    for (const auto& [name, data] : entries) {
        // libzip reads this buffer only at zip_close, while entries still holds it.
        zip_source_t* source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

inline void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // "<missing>" keeps an absent file from matching an expected empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace testsupport
