#pragma once

#include <QString>

class QWidget;

namespace zerda {

// The strip that names the stock states' pictures: "Durum Açıklaması:" and the six states, 27
// pixels high.
QWidget* stateLegend(QWidget* parent, const QString& name);

}  // namespace zerda
