#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The timeline's icons from the "graphics/layers" assets, tinted; the tint defaults to the
// program's icon colour.
QColor timeline_icon_tint();
QPixmap timeline_icon(const QString& file_name, const QColor& tint = timeline_icon_tint());
