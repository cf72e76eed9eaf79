/*
 * Asks for the page layout and the price option of a photo list, plus its title when one is given.
 * It starts from the choices last saved in the settings file. Only Processar fills the returned
 * TTipoLista and sets GerarLista; it also saves layout and price back, but not the title. Closing
 * any other way returns the defaults with GerarLista false. Escolher wraps construction, centring
 * and exec for callers.
 */
#include "TfrmTipoLista.h"

#include "common/ProgramSettings.h"
#include "common/ui/Forms.h"

#include <QKeyEvent>
#include <QtWidgets>

TfrmTipoLista::TfrmTipoLista(const QString& title, QString settingsFile, QWidget* parent)
    : QDialog(parent), m_settingsFile(std::move(settingsFile))
{
    setObjectName(QStringLiteral("TfrmTipoLista"));
    setWindowTitle(QStringLiteral("Tipo de Lista"));
    setModal(true);
    // Starts false so that any close other than Processar reports no list to generate.
    m_choice.GerarLista = false;

    // The last saved layout and price choice preselect the controls below.
    const ProgramSettings::PriceList last = ProgramSettings(m_settingsFile).priceList();

    lbTitulo = new QLabel(QStringLiteral("Título da Lista:"));
    edTitulo = new QLineEdit(title);
    edTitulo->setObjectName(QStringLiteral("edTitulo"));
    edTitulo->setMaxLength(40);
    lbTitulo->setBuddy(edTitulo);
    // A blank or all-space title hides both label and box, but its text still goes into
    // TituloLista.
    const bool showTitle = !title.trimmed().isEmpty();
    lbTitulo->setVisible(showTitle);
    edTitulo->setVisible(showTitle);

    auto* group = new QGroupBox(QStringLiteral("Selecione o tipo de lista"));
    rb4C5L = new QRadioButton(QStringLiteral("4 Colunas 5 Linhas"));
    rb4C5L->setObjectName(QStringLiteral("rb4C5L"));
    rb5C7L = new QRadioButton(QStringLiteral("5 Colunas 7 Linhas"));
    rb5C7L->setObjectName(QStringLiteral("rb5C7L"));
    (last.fiveColumns ? rb5C7L : rb4C5L)->setChecked(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(rb4C5L);
    groupLayout->addWidget(rb5C7L);

    ckImprimirPreco = new QCheckBox(QStringLiteral("Imprimir Preço"));
    ckImprimirPreco->setObjectName(QStringLiteral("ckImprimirPreco"));
    ckImprimirPreco->setChecked(last.showPrice);

    btProcessar = new QPushButton(QStringLiteral("&Processar"));
    btProcessar->setObjectName(QStringLiteral("btProcessar"));
    btProcessar->setDefault(true);
    btFechar = new QPushButton(QStringLiteral("&Fechar"));
    btFechar->setObjectName(QStringLiteral("btFechar"));
    connect(btProcessar, &QPushButton::clicked, this, &TfrmTipoLista::btProcessarClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(lbTitulo);
    titleRow->addWidget(edTitulo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btProcessar);
    buttons->addWidget(btFechar);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(titleRow);
    layoutBox->addWidget(group);
    layoutBox->addWidget(ckImprimirPreco);
    layoutBox->addLayout(buttons);
    setMinimumWidth(360);
}

void TfrmTipoLista::btProcessarClick()
{
    // Everything is read from the controls at click time and saved before accept, so the next
    // dialog opens on these choices.
    m_choice.ModeloLista = rb5C7L->isChecked() ? TModeloLista::tml5C7L : TModeloLista::tml4C5L;
    m_choice.ImprimirPreco = ckImprimirPreco->isChecked();
    m_choice.TituloLista = edTitulo->text();
    m_choice.GerarLista = true;
    ProgramSettings settings(m_settingsFile);
    settings.setPriceList({rb5C7L->isChecked(), m_choice.ImprimirPreco});
    settings.save();
    accept();
}

void TfrmTipoLista::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed only while Fechar is disabled; otherwise the base class handles it and
    // the dialog is rejected.
    if (event->key() == Qt::Key_Escape && !btFechar->isEnabled())
        return;
    QDialog::keyPressEvent(event);
}

TTipoLista TfrmTipoLista::Escolher(const QString& title, const QString& settingsFile, QWidget* parent)
{
    TfrmTipoLista dialog(title, settingsFile, parent);
    // Without a parent the dialog keeps its default position; with one, it is centred over the
    // parent's rectangle in screen coordinates.
    if (parent)
        CentreWindowOver(&dialog, QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()));
    dialog.exec();
    // The choice is returned whatever exec reports; callers tell a confirmation apart by
    // GerarLista.
    return dialog.Escolha();
}
