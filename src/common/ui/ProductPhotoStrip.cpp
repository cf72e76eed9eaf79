/*
 * Shows one picture of a list at a time in a fixed-size label, with "<" and ">" placed beside it
 * or under it. setFiles stores the list and shows its first file. Both arrows call showPicture
 * with the current index minus or plus one and rely on its clamping. showPicture loads and scales
 * the file, falls back to "Sem foto", and sets whether the arrows show and are enabled.
 */
#include "common/ui/ProductPhotoStrip.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

ProductPhotoStrip::ProductPhotoStrip(const QString& pictureName, QSize pictureSize, Arrows arrows,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProductPhotoStrip"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(pictureName);
    m_picture->setFixedSize(pictureSize);
    m_picture->setAlignment(Qt::AlignCenter);
    m_previous = new QPushButton(QStringLiteral("<"), this);
    m_previous->setObjectName(QStringLiteral("btFotoAnterior"));
    m_next = new QPushButton(QStringLiteral(">"), this);
    m_next->setObjectName(QStringLiteral("btFotoProxima"));
    for (QPushButton* arrow : {m_previous, m_next})
        arrow->setAutoDefault(false);
    if (arrows == Arrows::Beside) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(m_previous);
        row->addWidget(m_picture);
        row->addWidget(m_next);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_picture);
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(m_previous);
        buttons->addWidget(m_next);
        column->addLayout(buttons);
        // The stretch keeps the picture and its arrows at the top of the space given.
        column->addStretch();
    }
    connect(m_previous, &QPushButton::clicked, this, [this] { showPicture(m_current - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPicture(m_current + 1); });
}

void ProductPhotoStrip::setFiles(QStringList files)
{
    m_files = std::move(files);
    showPicture(0);
}

void ProductPhotoStrip::showPicture(int index)
{
    const bool several = m_files.size() > 1;
    m_previous->setVisible(several);
    m_next->setVisible(several);
    // Example: with 3 files, 5 becomes 2 and -1 becomes 0; an empty list keeps index 0.
    m_current = m_files.isEmpty() ? 0 : std::clamp(index, 0, int(m_files.size()) - 1);
    const QPixmap picture = m_files.isEmpty() ? QPixmap() : QPixmap(m_files[m_current]);
    // A path that cannot be read as a picture gives a null pixmap and shows the same text as an
    // empty list.
    if (picture.isNull()) {
        // The old pixmap is cleared so the label shows the text in its place.
        m_picture->setPixmap(QPixmap());
        m_picture->setText(QStringLiteral("Sem foto"));
    } else {
        // Fits inside the label's fixed size keeping the proportions: 400x300 into 220x165 gives
        // 220x165, 300x300 gives 165x165.
        m_picture->setPixmap(
            picture.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    m_previous->setEnabled(m_current > 0);
    // With no files the bound is -1, so ">" is disabled, and both arrows are hidden anyway.
    m_next->setEnabled(m_current < m_files.size() - 1);
}
