#pragma once

#include <QWidget>

// The borderless, centred window shown while the program starts.
class TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    TfrmSplash();

protected:
    void paintEvent(QPaintEvent* event) override;
};
