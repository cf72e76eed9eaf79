#pragma once

#include "server/DataSetContainer.h"

#include <QStringList>
#include <vector>

// The one list of the fields each server method answers in its datasets. The reference server builds
// its answers from it and the program's import checks answers against it, so that a field missing on
// one side is caught by the tests and not in the field.

struct DownloadField
{
    QString name;
    FieldType type = FieldType::AnsiString;
    int size = 0;          // declared length of text fields
    bool optional = false; // the reader copes without it (TR_ ID_FILIAL)
};

struct DownloadDataSet
{
    QString name; // dataset name in the container
    std::vector<DownloadField> fields;
};

struct DownloadMethod
{
    QString method;
    std::vector<DownloadDataSet> dataSets; // in container order
};

// Every method that answers a dataset container, with its datasets and fields in answer order.
const std::vector<DownloadMethod>& DownloadMethods();
// nullptr for a method that answers no container.
const DownloadMethod* FindDownloadMethod(QStringView method);
// The fields of dataset `index` of `method`; throws ServerError for an unknown method or index.
const DownloadDataSet& DownloadDataSetOf(QStringView method, int index = 0);

// The required fields of dataset `index` of `method` that `dataSet` lacks (empty when complete).
QStringList MissingDownloadFields(QStringView method, int index, const DataSet& dataSet);
// Throws ServerError "Campo não encontrado na resposta do servidor: X" for the first missing field.
void RequireDownloadFields(QStringView method, int index, const DataSet& dataSet);

// A dataset with the columns of dataset `index` of `method` and no rows.
DataSet MakeDownloadDataSet(QStringView method, int index = 0);

// The five customer tax classes, in column order.
const QStringList& TaxClassSuffixes();
