#pragma once

#include "orders/Order.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"

#include <QDate>
#include <QVariantHash>

// A small local database for order tests, at the current schema version:
//  - company: 2 decimals, no discounts on promotions, state SP; representative in SP;
//  - customer 000012 (PR, ATACADO company, ST and IPI, table 1) with a negotiated price for A100
//    (NF 80, OS 70); customer 000013 (SP, person, no IPI, table 3); state PR with ST for ATACADO
//    and an additional discount of 2 %;
//  - products A100 (100; table 3: 120; discounts 10+5, maxima 10+5, package 12, IPI 10 %),
//    A200 (50, promotion 45; table 3: 55/44), A300 (not released), A400 (no price in table 1,
//    30 in table 3), A500 (8, package 0,5), D100 (100, no discounts), B100 and B110 (codes that contain
//    "B1", B110 with the customer code XY-77.1 for 000012) and "C%1";
//  - payment term 7 "030/060" with 2 % surcharge; cash discount 1 of 3 %.
class OrderFixture
{
    testsupport::FreshDatabase m_dir; // first: db is its connection

public:
    OrderFixture();
    store::Database& db = m_dir.db;
    orders::OrderSettings settings;
    QString path() const { return m_dir.databasePath(); }
    QString appDir() const { return m_dir.path(); }
    static QDate today() { return QDate(2026, 12, 13); }

    void insert(const QString& table, const QVariantHash& values);
    // Customer 000014 (SP, ATACADO, table 1) and a freight rule for the whole of SP: 25 below an
    // order value of 150.
    void addFreightCustomer();
    // A new header for customer 000012, billing code "10000".
    static orders::Order newOrder(const QString& customer = QStringLiteral("12"));
    int count(const QString& sql, const store::Params& params = {});
};
