#pragma once

#include "catalogue/ProductSearch.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"

#include <QVariantHash>
#include <gtest/gtest.h>

namespace cataloguetest {

void Insert(store::Database& db, const QString& table, const QVariantHash& values);

// A small catalogue in which every search criterion selects a known set of products:
//   XAB12  FILTRO DE OLEO / GOL 1.0, ref 71A3, group FILTROS, maker VOLKSWAGEN, supplier ACME PECAS
//          (own code AC-10), page 0012, released 10/01/2024, price 100 (table 3: 80), discounts 10+5,
//          state discount applies, IPI 10, ST by the state's rule
//   P200   OLEO P/ FILTRO / UNO, ref "7 1/A3", page 0000, price 50 (table 3: 45), negotiated 40 for
//          customer 12, whose own code for it is CAB12; competitor OUTRA code RV400X
//   P300   PASTILHA DE FREIO, launch (STATUS L) on 01/06/2024, promotion 90 (table 3: 70), price 60,
//          group FREIOS, supplier BETA, and ACME PECAS with code X-9 in the supplier table, an
//          original code "7-1.A3"
//   P400   DISCO FREIO, ref 71A4, out of line, not released, no stock, NEGOCIADO S, group DISCOS,
//          competitor RIVAL SA code RV-400, in offer 7
//   QX_1, QXA1  codes with a LIKE wildcard character and its look-alike
// Company: 2 decimals, no discounts on promotions, stock by packages ("M"), markup 10 %, regime
// NORMAL in SP. State PR: discount 2 %, ST for ATACADO (ICMS 12, internal 18, margin 40).
// Customer 12: PR, company (J), class ATACADO, price table 3, computes IPI and ST.
class CatalogueFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // The codes found, in the order of the search (by code).
    QStringList codes(const catalogue::ProductFilter& filter, bool withCustomer = false);
    catalogue::SearchOutcome search(const catalogue::ProductFilter& filter, bool withCustomer = false);
    // The pricing of the window for customer 12, or for no customer in state PR.
    catalogue::SearchPricing pricing(bool withCustomer);
    catalogue::SearchRequest request(const catalogue::ProductFilter& filter, bool withCustomer);

    testsupport::FreshDatabase dir; // the program folder with its DADOS.FRM
    store::Database& db = dir.db;
    bool useIndex = false;
};

} // namespace cataloguetest
