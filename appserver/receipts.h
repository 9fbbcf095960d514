#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

namespace zerda::appserver {

// What a card-payment receipt shows.
struct Receipt {
    int number = 0;
    QString firm;         // the account's name
    QString accountCode;  // its code
    QDateTime when;
    double amount = 0;
    QString maskedCard;  // "4543 **** **** 1234"
    QString approval;    // the approval code
};

// The receipt as a PDF document of one A5 page, drawn with cairo: the distributor's name and logo,
// the account, the number, date and time, the amount in figures and in words, the masked card
// number and the approval code. The same receipt gives the same bytes.
QByteArray receiptPdf(const Receipt& receipt);

// An amount of lira in Turkish words: 1234.5 is "Bin İki Yüz Otuz Dört Türk Lirası Elli Kuruş".
QString amountInWords(double amount);

// The PDF of a receipt, made from its collection the first time it is asked for and kept with
// it; empty for an unknown receipt.
QByteArray keptReceiptPdf(class Database& database, int number);

}  // namespace zerda::appserver
