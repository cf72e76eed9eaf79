#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

class DataSetContainer;

// When, on which orders and invoices, and how many pieces of one product were invoiced to one
// customer (ConsultaFatProJSON).
struct InvoicedRow
{
    QDateTime PD_FATURAM;
    double PD_NUMPED = 0;
    double PD_NUMNF = 0;
    QString IT_CODPRO;
    double IT_QTDENV = 0;
    double IT_QTDNF = 0;
    double IT_QTDOS = 0;
};

// The rows of the answer, which must hold exactly one dataset (else ServerError).
std::vector<InvoicedRow> ReadInvoicedAnswer(const DataSetContainer& answer);
