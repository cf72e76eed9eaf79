#pragma once

#include <QString>

// Kind of a taxpayer document.
enum TMode
{
    moCNPJ = 0,
    moCPF = 1
};

// Check digits of a CPF (person) or CNPJ (company) number.
//
// CPF: "999.999.999-99" or eleven digits. CNPJ: "XX.XXX.XXX/XXXX-99" or fourteen characters, where
// the first twelve are digits or upper-case letters A-Z (the alphanumeric CNPJ) and the last two
// are digits. A number made of one repeated character is invalid, as the tax authority rules.
class TCheckDoc
{
public:
    bool ValidaDocumento(const QString& SText, TMode Tipo);

private:
    bool checkCnpj() const;
    bool checkCpf() const;

    QString FInput;
    TMode FMode = moCPF;
};

// The new-customer window's check of the document box.
bool ValidateDocument(const QString& text, TMode kind);
