#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

// The timeline's icons from the "graphics/layers" assets, tinted; the tint defaults to the
// program's icon colour.
QColor timeline_icon_tint();
QPixmap timeline_icon(const QString& file_name, const QColor& tint = timeline_icon_tint());
// A 16-pixel button icon from the file (and its "@2x" drawing when there is one), the same in
// every mode, so that hovering or pressing the button never changes or hides it.
QIcon timeline_button_icon(const QString& file_name);
QIcon icon_in_every_mode(const QList<QPixmap>& pixmaps);
