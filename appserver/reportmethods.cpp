// The salespeople's reports: the PDF documents and the two tables of a date range.
#include "appserver/methods.h"
#include "appserver/reports.h"
#include "protocol/records.h"
#include "protocol/wire.h"

namespace zerda::appserver {

void addReportMethods(MethodTable& table) {
    // raporno, bolum, idno, carino, saticiadi, tarih1, tarih2. The idno sent is not needed: the
    // caller is known. Account 0 asks for all of the salesperson's accounts.
    table.add("RaporGetir", Rule::salespeople().accountOrAll(3),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  ReportRequest request;
                  request.number = args.integer(0);
                  request.account = args.integer(3);
                  request.salesperson = args.text(4);
                  request.date1 = args.number(5);
                  request.date2 = args.number(6);
                  const QByteArray pdf =
                      reportPdf(context.database.connection(), *context.caller, request);
                  reply.integer(pdf.size());
                  writeStream(reply, pdf);
              });
    table.add("RaporAlinanSiparisler", Rule::salespeople(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  ordersReceived(context.database.connection(), *context.caller, args.number(1),
                                 args.number(2))
                      .writeJson(reply);
              });
    table.add("RaporEnCokSatilanStoklar", Rule::salespeople(),
              [](const Arguments& args, JsonWriter& reply, CallContext& context) {
                  stockSold(context.database.connection(), *context.caller, args.number(1),
                            args.number(2))
                      .writeJson(reply);
              });
}

}  // namespace zerda::appserver
