/*
 * Edits a new customer's data in a dialog bound to a caller's TDadosNovoCliente. The boxes are
 * filled from that record on the first show, checked in form order on Confirmar, and written back
 * only when every check passes. Each box reports its changes to markChanged, which counts them
 * only after loading. That flag decides the record's Alterou and whether closing asks first. The
 * CEP button looks the address up through a background task and fills the address boxes from the
 * answer. The access-request origin retitles the form and always marks the record as changed on
 * confirm.
 */
#include "catalogue/ui/TfrmClienteNovo.h"

#include "catalogue/TCheckDoc.h"
#include "catalogue/TCheckIE.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/Text.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// In Qt masks, '>' upper-cases what follows, 'n' takes a letter or digit and '0' a digit, which
// matches the alphanumeric CNPJ. The CPF mask takes digits only.
const char* const kCnpjMask = ">nn.nnn.nnn/nnnn-00";
const char* const kCpfMask = "000.000.000-00";
const char* const kCepMask = "00000-000";
const char* const kNotConfirmed =
    "Alterações das informações não confirmadas. Tem certeza que seja fechar a janela?";

// The text box of a hint, for the "Campo ... inválido." check.
const char* const kHintProperty = "hintName";

} // namespace

TfrmClienteNovo::TfrmClienteNovo(orders::TDadosNovoCliente& dados, const QString& origem, QWidget* parent)
    : QDialog(parent), m_dados(dados), m_origem(origem)
{
    setObjectName("TfrmClienteNovo");
    setWindowTitle(QStringLiteral("Dados do novo cliente"));
    buildForm();
    InstallEnterMovesFocus(this);
}

TfrmClienteNovo::~TfrmClienteNovo() = default;

QLineEdit* TfrmClienteNovo::addEdit(const char* name, int maxLength, bool upper)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    if (upper)
        SetUpperCase(edit);
    else
        SetLowerCase(edit);
    TintWhenFocused(edit);
    connect(edit, &QLineEdit::textChanged, this, &TfrmClienteNovo::markChanged);
    return edit;
}

void TfrmClienteNovo::buildForm()
{
    m_title = new QLabel(QStringLiteral("D A D O S   N O V O   C L I E N T E"), this);
    m_title->setObjectName("lbTitulo");
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet("background: #0b3d91; color: white; font-weight: bold; padding: 8px;");

    m_razao = addEdit("edRazaoSocial", 55);
    m_fantasia = addEdit("edFantasia", 30);
    m_fisicaJuridica = new QComboBox(this);
    m_fisicaJuridica->setObjectName("cbFisicaJuridica");
    // Index 0 is "Jurídica" and index 1 is "Física". fill and collect rely on this order and on
    // the first letters J and F.
    m_fisicaJuridica->addItems({QString::fromUtf8("Jurídica"), QString::fromUtf8("Física")});
    // Switching the person type changes the document mask at once and counts as an edit.
    connect(m_fisicaJuridica, &QComboBox::currentIndexChanged, this, [this] {
        setDocumentKind();
        markChanged();
    });
    m_documentCaption = new QLabel(this);
    m_documentCaption->setObjectName("lbDocumento");
    m_documento = new QLineEdit(this);
    m_documento->setObjectName("edDocumento");
    TintWhenFocused(m_documento);
    connect(m_documento, &QLineEdit::textChanged, this, &TfrmClienteNovo::markChanged);
    // Called once here so the document box has a caption and a mask before the first show.
    setDocumentKind();
    m_ie = addEdit("edInscricaoEstadual", 20);
    m_cep = new QLineEdit(this);
    m_cep->setObjectName("edCep");
    m_cep->setInputMask(QString::fromLatin1(kCepMask));
    m_cep->setMaximumWidth(110);
    TintWhenFocused(m_cep);
    connect(m_cep, &QLineEdit::textChanged, this, &TfrmClienteNovo::markChanged);
    m_buscaCep = new QPushButton(QStringLiteral("Buscar"), this);
    m_buscaCep->setObjectName("btBuscaCep");
    m_buscaCep->setToolTip(QStringLiteral("Buscar o endereço pelo CEP"));
    connect(m_buscaCep, &QPushButton::clicked, this, &TfrmClienteNovo::btBuscaCepClick);
    m_waitCep = new QLabel(QStringLiteral("Aguarde, pesquisando CEP..."), this);
    m_waitCep->setObjectName("lbAguardeCep");
    m_waitCep->setStyleSheet("color: #b00000; font-weight: bold;");
    m_waitCep->setVisible(false);
    m_endereco = addEdit("edEndereco", 55);
    m_numero = addEdit("edNumero", 10);
    m_complemento = addEdit("edComplemento", 10);
    m_bairro = addEdit("edBairro", 20);
    m_cidade = addEdit("edCidade", 30);
    m_uf = new QComboBox(this);
    m_uf->setObjectName("cbUF");
    QStringList states = StateCodes();
    states.sort();
    m_uf->addItems(states);
    // No state is chosen at the start. findText, in fill and in the CEP answer, gives -1 for an
    // unknown state, which clears the choice again.
    m_uf->setCurrentIndex(-1);
    connect(m_uf, &QComboBox::currentIndexChanged, this, &TfrmClienteNovo::markChanged);
    m_fone1 = addEdit("edFone1", 15);
    m_fone2 = addEdit("edFone2", 15);
    m_celular = addEdit("edCelular", 15);
    m_email = addEdit("edEmail", 50, false);
    m_homePage = addEdit("edHomePage", 40, false);
    m_emailNfe = addEdit("edEmailNFE", 100, false);
    m_contato = addEdit("edContato", 25);

    // The hint names serve as tooltips and, through kHintProperty, as the field name in the
    // required-field message.
    const std::pair<QLineEdit*, const char*> hints[] = {{m_razao, "Razão social"},
                                                        {m_endereco, "Endereço"},
                                                        {m_numero, "Número"},
                                                        {m_bairro, "Bairro"},
                                                        {m_cidade, "Cidade"}};
    for (const auto& [edit, hint] : hints) {
        edit->setToolTip(QString::fromUtf8(hint));
        edit->setProperty(kHintProperty, QString::fromUtf8(hint));
    }

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    int row = 0;
    const auto label = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    // Each line puts a right-aligned caption in column 0 and its field from column 1 across `span`
    // columns. A span of 1 leaves columns 2 and 3 empty on that row.
    const auto line = [&](const char* caption, QWidget* field, int span = 3) {
        grid->addWidget(label(caption), row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1, 1, span);
        ++row;
    };
    line("Razão Social:", m_razao);
    line("Nome Fantasia:", m_fantasia);
    grid->addWidget(label("Física/Jurídica:"), row, 0, Qt::AlignRight);
    grid->addWidget(m_fisicaJuridica, row, 1);
    grid->addWidget(m_documentCaption, row, 2, Qt::AlignRight);
    grid->addWidget(m_documento, row, 3);
    ++row;
    line("Inscrição Estadual:", m_ie, 1);
    auto* cepRow = new QHBoxLayout;
    cepRow->addWidget(m_cep);
    cepRow->addWidget(m_buscaCep);
    cepRow->addWidget(m_waitCep, 1);
    grid->addWidget(label("CEP:"), row, 0, Qt::AlignRight);
    grid->addLayout(cepRow, row, 1, 1, 3);
    ++row;
    line("Endereço:", m_endereco);
    grid->addWidget(label("Número:"), row, 0, Qt::AlignRight);
    grid->addWidget(m_numero, row, 1);
    grid->addWidget(label("Complemento:"), row, 2, Qt::AlignRight);
    grid->addWidget(m_complemento, row, 3);
    ++row;
    line("Bairro:", m_bairro, 1);
    grid->addWidget(label("Cidade:"), row, 0, Qt::AlignRight);
    grid->addWidget(m_cidade, row, 1);
    grid->addWidget(label("UF:"), row, 2, Qt::AlignRight);
    grid->addWidget(m_uf, row, 3, Qt::AlignLeft);
    ++row;
    grid->addWidget(label("Fone1:"), row, 0, Qt::AlignRight);
    grid->addWidget(m_fone1, row, 1);
    grid->addWidget(label("Fone2:"), row, 2, Qt::AlignRight);
    grid->addWidget(m_fone2, row, 3);
    ++row;
    line("Celular:", m_celular, 1);
    line("E-mail:", m_email);
    line("Home Page:", m_homePage);
    line("E-mail NF-e:", m_emailNfe);
    line("Contato:", m_contato, 1);
    // Only the two field columns stretch, so the captions keep their width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_confirmar = new QPushButton(QStringLiteral("&Confirmar"), this);
    m_confirmar->setObjectName("btConfirmar");
    m_confirmar->setAutoDefault(false);
    connect(m_confirmar, &QPushButton::clicked, this, &TfrmClienteNovo::btConfirmarClick);
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    m_fechar->setAutoDefault(false);
    connect(m_fechar, &QPushButton::clicked, this, &TfrmClienteNovo::reject);
    m_buscaCep->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_confirmar);
    buttons->addWidget(m_fechar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(m_title);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 6, 12, 0);
    body->addLayout(grid);
    body->addSpacing(8);
    body->addLayout(buttons);
    layout->addLayout(body);
    setMinimumWidth(680);
}

// The caption and mask of the document box follow the person type.
void TfrmClienteNovo::setDocumentKind()
{
    // Index -1, with no type chosen, counts as a company, like index 0.
    const bool company = m_fisicaJuridica->currentIndex() <= 0;
    m_documentCaption->setText(company ? QStringLiteral("CNPJ:") : QStringLiteral("CPF:"));
    m_documento->setInputMask(QString::fromLatin1(company ? kCnpjMask : kCpfMask));
}

void TfrmClienteNovo::markChanged()
{
    // Edits count only once loading is over. showEvent clears m_carregandoDados after filling the
    // boxes, so the texts set by fill do not mark the form as changed.
    if (!m_carregandoDados)
        m_dadosAlterados = true;
}

void TfrmClienteNovo::fill(const orders::TDadosNovoCliente& d)
{
    m_razao->setText(d.RazaoSocial);
    m_fantasia->setText(d.Fantasia);
    m_fisicaJuridica->setCurrentIndex(d.FisicaJuridica.startsWith(u'F') ? 1 : 0);
    m_documento->setText(d.CnpjCpf);
    m_ie->setText(d.IE);
    m_cep->setText(d.Cep);
    m_endereco->setText(d.Endereco);
    m_numero->setText(d.Numero);
    m_complemento->setText(d.Complemento);
    m_bairro->setText(d.Bairro);
    m_cidade->setText(d.Cidade);
    m_uf->setCurrentIndex(m_uf->findText(d.UF));
    m_fone1->setText(d.Fone1);
    m_fone2->setText(d.Fone2);
    // The mobile box is stored in the record's Fax member, both here and in collect.
    m_celular->setText(d.Fax);
    m_email->setText(d.Email);
    m_homePage->setText(d.HomePage);
    m_emailNfe->setText(d.EmailNFE);
    m_contato->setText(d.Contato);
}

orders::TDadosNovoCliente TfrmClienteNovo::collect() const
{
    // Starting from the held record keeps every member that the form does not show.
    orders::TDadosNovoCliente d = m_dados;
    d.RazaoSocial = m_razao->text();
    d.Fantasia = m_fantasia->text();
    // Saves "J" or "F", the first letter of the chosen type, which fill reads back.
    d.FisicaJuridica = m_fisicaJuridica->currentText().left(1);
    d.CnpjCpf = m_documento->text();
    d.IE = m_ie->text();
    d.Cep = m_cep->text();
    d.Endereco = m_endereco->text();
    d.Numero = m_numero->text();
    d.Complemento = m_complemento->text();
    d.Bairro = m_bairro->text();
    d.Cidade = m_cidade->text();
    d.UF = m_uf->currentText();
    d.Fone1 = m_fone1->text();
    d.Fone2 = m_fone2->text();
    d.Fax = m_celular->text();
    d.Email = m_email->text();
    d.HomePage = m_homePage->text();
    d.EmailNFE = m_emailNfe->text();
    d.Contato = m_contato->text();
    return d;
}

void TfrmClienteNovo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show fills the boxes, so showing the dialog again keeps what was typed.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    if (m_origem == QLatin1String(kOrigemAcesso)) {
        m_title->setText(QStringLiteral("S O L I C I T A Ç Ã O   D E   A C E S S O"));
        // An access request with no name yet opens blank. One with a name is filled, and its
        // Alterou is reset.
        if (!m_dados.RazaoSocial.isEmpty()) {
            fill(m_dados);
            m_dados.Alterou = false;
        }
    } else {
        fill(m_dados);
    }
    m_carregandoDados = false;
    m_razao->setFocus();
}

bool TfrmClienteNovo::failCheck(QWidget* field, const QString& message)
{
    ShowMessage(MessageKind::Error, message, DialogButton::Ok, this);
    field->setFocus();
    return false;
}

void TfrmClienteNovo::btConfirmarClick()
{
    // Required boxes in form order.
    for (QLineEdit* edit : {m_razao, m_endereco, m_numero, m_bairro, m_cidade})
        if (edit->text().trimmed().isEmpty()) {
            // For an empty Número the message reads "Campo Número inválido.". A box holding only
            // blanks counts as empty.
            failCheck(edit, QStringLiteral("Campo ") + edit->property(kHintProperty).toString() +
                                QStringLiteral(" inválido."));
            return;
        }
    const bool company = m_fisicaJuridica->currentIndex() <= 0;
    // The document is checked against the person type chosen now, so a CPF typed under Jurídica
    // fails as a CNPJ.
    if (!ValidateDocument(m_documento->text(), company ? moCNPJ : moCPF)) {
        failCheck(m_documento, company ? QStringLiteral("CNPJ inválido.") : QStringLiteral("CPF inválido."));
        return;
    }
    const QString ie = m_ie->text().trimmed();
    // An empty box, ISENTO and NÃO CONTRIBUINTE pass without a check. A number with digits needs a
    // chosen state: with no state, ValidateStateRegistration finds no rule and the number fails.
    if (!ie.isEmpty() && ie != QLatin1String("ISENTO") && ie != QString::fromUtf8("NÃO CONTRIBUINTE") &&
        !ValidateStateRegistration(ie, m_uf->currentText())) {
        failCheck(m_ie, QString::fromUtf8("Inscrição Estadual inválida."));
        return;
    }
    // The mask keeps its hyphen in the text, so a complete code such as "12345-678" has nine
    // characters, and anything shorter fails.
    if (m_cep->text().trimmed().size() <= 8) {
        failCheck(m_cep, QString::fromUtf8("Cep inválido."));
        return;
    }
    // An e-mail box may stay empty; only a filled one must be a valid address.
    if (!m_email->text().trimmed().isEmpty() && !IsValidEmail(m_email->text().trimmed())) {
        failCheck(m_email, QString::fromUtf8("Preenchimento do email inválido."));
        return;
    }
    if (!m_emailNfe->text().trimmed().isEmpty() && !IsValidEmail(m_emailNfe->text().trimmed())) {
        failCheck(m_emailNfe, QString::fromUtf8("Preenchimento do email NF-e inválido."));
        return;
    }
    const bool acesso = m_origem == QLatin1String(kOrigemAcesso);
    m_dados = collect();
    // From an access request the record is always marked as changed. Otherwise it is marked only
    // when a box was edited after loading.
    m_dados.Alterou = acesso ? true : m_dadosAlterados;
    // Once m_confirmed is set, confirmClosing lets any later close through without asking.
    m_dadosAlterados = false;
    m_confirmed = true;
    accept();
}

void TfrmClienteNovo::btBuscaCepClick()
{
    // The hyphen and blanks are dropped, so only a full code of eight characters is looked up.
    const QString cep = m_cep->text().remove(u'-').trimmed();
    if (cep.size() != 8) {
        ShowMessage(MessageKind::Error, QStringLiteral("CEP inválido."), DialogButton::Ok, this);
        m_cep->setFocus();
        return;
    }
    // Without a connection no lookup starts, and the boxes stay as they are.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Information,
                    QString::fromUtf8("Necessário conexão com a internet para a busca do Cep."),
                    DialogButton::Ok, this);
        return;
    }
    // The button stays disabled until the answer arrives, so only one lookup runs at a time. The
    // wait label shows meanwhile.
    m_waitCep->setVisible(true);
    m_buscaCep->setEnabled(false);
    const CepServiceSettings settings = ReadCepServiceSettings(App().SettingsPath());
    // The work function captures copies of the settings and the code and never touches the dialog.
    // The second function, run with the outcome, restores the button and the label before it
    // handles the answer.
    m_lookup = StartBackgroundTask(
        this, [settings, cep](TaskControl&) { return ConsultaCep(settings, cep); },
        [this](TaskOutcome<CepLookupResult> outcome) {
            m_waitCep->setVisible(false);
            m_buscaCep->setEnabled(true);
            // An outcome without a value becomes a Failed result carrying its error text, so
            // cepLookupDone handles every kind of answer.
            if (outcome.value)
                cepLookupDone(*outcome.value);
            else
                cepLookupDone({CepLookupResult::Kind::Failed, {}, outcome.error});
            // Emitted after the boxes are updated, whatever the answer was.
            emit cepLookupFinished();
        });
}

void TfrmClienteNovo::cepLookupDone(const CepLookupResult& result)
{
    switch (result.kind) {
    case CepLookupResult::Kind::Found: {
        // The found address is passed through FitCepAddress and upper-cased before it fills the
        // boxes. The number and complement are left to the user, and the cursor is placed at the
        // end of the street.
        const CepAddress address = FitCepAddress(result.address);
        m_endereco->setText(address.end.toUpper());
        m_bairro->setText(address.bairro.toUpper());
        m_cidade->setText(address.cidade.toUpper());
        m_uf->setCurrentIndex(m_uf->findText(address.uf));
        m_endereco->setFocus();
        m_endereco->setCursorPosition(int(m_endereco->text().size()));
        return;
    }
    case CepLookupResult::Kind::NotFound:
        // An address never stays beside another postal code.
        ShowMessage(MessageKind::Information, QString::fromUtf8("Cep não localizado."), DialogButton::Ok,
                    this);
        m_cep->setFocus();
        m_endereco->clear();
        m_bairro->clear();
        m_cidade->clear();
        m_uf->setCurrentIndex(-1);
        return;
    // An error text without a final period gets one, so "timeout" is shown as "...: timeout.".
    case CepLookupResult::Kind::Failed:
        // The service did not answer: what was typed stays.
        ShowMessage(MessageKind::Information,
                    QString::fromUtf8("Não foi possível consultar o Cep: ") + result.error +
                        (result.error.endsWith(u'.') ? QString() : QStringLiteral(".")),
                    DialogButton::Ok, this);
        m_cep->setFocus();
        return;
    }
}

bool TfrmClienteNovo::confirmClosing()
{
    // Closing goes through without a question after a confirm, or when nothing was edited since
    // loading.
    if (m_confirmed || !m_dadosAlterados)
        return true;
    return ShowMessage(MessageKind::Confirmation, QString::fromUtf8(kNotConfirmed),
                       DialogButton::Yes | DialogButton::No, this) == DialogButton::Yes;
}

void TfrmClienteNovo::reject()
{
    // Fechar, Escape and any other reject come through here. The dialog stays open when the user
    // answers No.
    if (confirmClosing())
        QDialog::reject();
}
