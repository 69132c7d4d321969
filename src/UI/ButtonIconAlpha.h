#pragma once

#include <QMetaObject>

class QObject;

// The icon half of Global::disable_button: a button's icon is drawn at the alpha asked for while
// the button is disabled (0.5), and whole when enabled. Buttons drawing themselves (IconButton)
// and objects without an icon are left alone.
namespace ButtonIconAlpha {
// Listens to the hub once; later calls return the same connection.
QMetaObject::Connection connect_to_global();
void apply(QObject* button, double alpha);
}  // namespace ButtonIconAlpha
