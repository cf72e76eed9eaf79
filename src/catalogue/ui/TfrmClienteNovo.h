#pragma once

#include "catalogue/CepLookup.h"
#include "common/BackgroundTask.h"
#include "orders/CustomerProfile.h"

#include <QDialog>
#include <QPointer>
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "D A D O S   N O V O   C L I E N T E": the registration data of a customer who is not yet in the
// customer table, checked before they are handed back to the caller's record (an order's or the
// access request's). Nothing is written to the database; the address can be looked up by postal code.
class TfrmClienteNovo : public QDialog
{
    Q_OBJECT

public:
    // The caller's name as Origem; the access request's is kOrigemAcesso.
    static constexpr const char* kOrigemAcesso = "frmAcesso";

    // dados: the caller's record. An order fills the boxes from it; the access request only when it
    // already holds a company name (and then clears its Alterou). On confirmation every field is
    // written back and Alterou set (always true for the access request).
    TfrmClienteNovo(orders::TDadosNovoCliente& dados, const QString& origem, QWidget* parent = nullptr);
    ~TfrmClienteNovo() override;

    const QString& Origem() const { return m_origem; }
    bool DadosAlterados() const { return m_dadosAlterados; }
    bool LookingUpCep() const { return m_lookup != nullptr; }

    void btConfirmarClick();
    void btBuscaCepClick();
    // "&Fechar" and Esc: asks first when something changed since the window was filled.
    void reject() override;

signals:
    // The postal-code lookup ended and its outcome is in the boxes or was shown.
    void cepLookupFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* addEdit(const char* name, int maxLength, bool upper = true);
    void buildForm();
    void fill(const orders::TDadosNovoCliente& d);
    orders::TDadosNovoCliente collect() const;
    void setDocumentKind();
    void markChanged();
    bool failCheck(QWidget* field, const QString& message);
    bool confirmClosing();
    void cepLookupDone(const CepLookupResult& result);

    orders::TDadosNovoCliente& m_dados;
    QString m_origem;
    bool m_dadosAlterados = false;
    bool m_carregandoDados = true;
    bool m_confirmed = false;
    bool m_firstShow = true;
    QPointer<BackgroundTask> m_lookup;

    QLabel* m_title = nullptr;
    QLineEdit* m_razao = nullptr;
    QLineEdit* m_fantasia = nullptr;
    QComboBox* m_fisicaJuridica = nullptr;
    QLabel* m_documentCaption = nullptr;
    QLineEdit* m_documento = nullptr;
    QLineEdit* m_ie = nullptr;
    QLineEdit* m_cep = nullptr;
    QPushButton* m_buscaCep = nullptr;
    QLabel* m_waitCep = nullptr;
    QLineEdit* m_endereco = nullptr;
    QLineEdit* m_numero = nullptr;
    QLineEdit* m_complemento = nullptr;
    QLineEdit* m_bairro = nullptr;
    QLineEdit* m_cidade = nullptr;
    QComboBox* m_uf = nullptr;
    QLineEdit* m_fone1 = nullptr;
    QLineEdit* m_fone2 = nullptr;
    QLineEdit* m_celular = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_homePage = nullptr;
    QLineEdit* m_emailNfe = nullptr;
    QLineEdit* m_contato = nullptr;
    QPushButton* m_confirmar = nullptr;
    QPushButton* m_fechar = nullptr;
};
