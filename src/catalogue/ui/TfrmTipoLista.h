#pragma once

#include "common/AppContext.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Tipo de Lista": the layout, title and price choice of a photo catalogue or flyer. The last
// choices are kept in the settings file ([LISTA_PRECOS] TIPO_LISTA and SAIR_PRECO).
class TfrmTipoLista : public QDialog
{
    Q_OBJECT

public:
    // title: shown in an editable box, which is hidden when the title is blank.
    TfrmTipoLista(const QString& title, QString settingsFile, QWidget* parent = nullptr);

    // The choice; GerarLista is true only when "&Processar" confirmed it.
    const TTipoLista& Escolha() const { return m_choice; }

    // Opens the dialog modally centred over the caller and returns the choice.
    static TTipoLista Escolher(const QString& title, const QString& settingsFile, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btProcessarClick();

    QString m_settingsFile;
    TTipoLista m_choice;
    QLabel* lbTitulo;
    QLineEdit* edTitulo;
    QRadioButton* rb4C5L;
    QRadioButton* rb5C7L;
    QCheckBox* ckImprimirPreco;
    QPushButton* btProcessar;
    QPushButton* btFechar;
};
