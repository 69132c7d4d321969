/*
 * Draws each animation tag as a coloured bracket over its frames, and lets the user drag either
 * end or click the name to open the tag's properties. A drag works on a duplicate of the tag that
 * only drives the preview; releasing the mouse compares the result with the real tag and commits
 * one undoable edit if it differs. The container creates one bar per tag of the current project
 * and shifts them all when the timeline scrolls. Bars keep their unscrolled rectangle, so
 * scrolling needs no new layout.
 */
#include "UI/Timeline/TagBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "Classes/AnimationTag.h"
#include "Classes/Edits/PropertyEdit.h"
#include "Classes/Project.h"
#include "Services/Global.h"
#include "UI/Timeline/AnimationTimeline.h"
#include "UI/Timeline/TagProperties.h"
#include "UI/Timeline/TimelineDialogs.h"

namespace {
constexpr int HANDLE_WIDTH = 6;
constexpr int BAR_HEIGHT = 22;

QColor qcolor(const Color& c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); }
}  // namespace

TagBar::TagBar(AnimationTimeline* timeline, QWidget* parent) : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("AnimationTag"));
  button = new QPushButton(this);
  button->setObjectName(QStringLiteral("Button"));
  button->setFocusPolicy(Qt::NoFocus);
  button->setFlat(true);
  connect(button, &QPushButton::clicked, this, &TagBar::_on_button_pressed);
  from_handle = new QWidget(this);
  from_handle->setObjectName(QStringLiteral("LeftHandle"));
  to_handle = new QWidget(this);
  to_handle->setObjectName(QStringLiteral("RightHandle"));
  for (QWidget* h : {from_handle, to_handle}) {
    h->setCursor(Qt::SizeHorCursor);
    // The handles are plain widgets without mouse code of their own; eventFilter receives their
    // events and runs the drag.
    h->installEventFilter(this);
  }
  setFixedHeight(BAR_HEIGHT);
}

// A null tag hides the three child widgets and leaves the geometry as it was.
void TagBar::set_tag(const std::shared_ptr<AnimationTag>& value) {
  tag = value;
  if (!tag) {
    button->hide();
    from_handle->hide();
    to_handle->hide();
    return;
  }
  button->setText(tag->name);
  button->setToolTip(tag->name);
  const QColor c = qcolor(tag->color);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                            .arg(c.name(QColor::HexArgb)));
  update_position_and_size();
}

// Places the bar by from_tag if given, otherwise by its own tag. The drag passes its duplicate
// here, so the preview moves while the real tag stays unchanged.
void TagBar::update_position_and_size(const std::shared_ptr<AnimationTag>& from_tag) {
  const std::shared_ptr<AnimationTag>& t = from_tag ? from_tag : tag;
  if (!t) return;
  const QPointF pos = t->get_position(_timeline->cel_size);
  const int width = qMax(1, int(t->get_minimum_size(_timeline->cel_size)));
  _content_rect = QRect(int(pos.x()), int(pos.y()), width, BAR_HEIGHT);
  setMinimumWidth(width);
  const auto* container = qobject_cast<TagBarContainer*>(parentWidget());
  // _content_rect stays unscrolled and only the widget's geometry is shifted: x 120 with a scroll
  // offset of 50 puts the bar at 70.
  setGeometry(_content_rect.translated(container ? -container->scroll_offset() : 0, 0));
  update();
}

void TagBar::resizeEvent(QResizeEvent*) {
  // The button fills the space between the handles and ends 4 pixels above the bottom, leaving the
  // bracket's lower line visible. A bar 40 wide gets a button of 28.
  button->setGeometry(HANDLE_WIDTH, 0, qMax(0, width() - 2 * HANDLE_WIDTH), height() - 4);
  from_handle->setGeometry(0, 0, HANDLE_WIDTH, height());
  to_handle->setGeometry(width() - HANDLE_WIDTH, 0, HANDLE_WIDTH, height());
}

void TagBar::paintEvent(QPaintEvent*) {
  if (!tag) return;
  QPainter p(this);
  const QColor c = qcolor(tag->color);
  p.setPen(QPen(c, 2));
  // The bracket: down the left end, along the bottom, up the right end.
  const int bottom = height() - 2;
  const QPoint points[4] = {QPoint(1, 2), QPoint(1, bottom), QPoint(width() - 1, bottom),
                            QPoint(width() - 1, 2)};
  p.drawPolyline(points, 4);
  QColor fill = c;
  fill.setAlphaF(0.35);
  // The handles paint nothing themselves, so the bar draws their translucent fill beneath them.
  p.fillRect(from_handle->geometry(), fill);
  p.fillRect(to_handle->geometry(), fill);
}

bool TagBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched != from_handle && watched != to_handle) return QWidget::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (type) {
    case QEvent::MouseButtonPress:
      if (mouse->button() != Qt::LeftButton) return false;
      // Positions are taken in window coordinates because the handle moves with the bar during the
      // drag, which would shift its local coordinates under the pointer.
      handle_pressed(watched == from_handle ? FROM : TO,
                     window()->mapFromGlobal(mouse->globalPosition().toPoint()).x());
      return true;
    case QEvent::MouseMove:
      if (is_dragging == NONE) return false;
      handle_moved(window()->mapFromGlobal(mouse->globalPosition().toPoint()).x());
      return true;
    case QEvent::MouseButtonRelease:
      if (mouse->button() != Qt::LeftButton || is_dragging == NONE) return false;
      handle_released();
      return true;
    default:
      return false;
  }
}

// The pointer position is ignored; the drag is measured from the window x of the tag's dragged
// edge, left for FROM and right for TO.
void TagBar::handle_pressed(Drag which, int) {
  if (!tag) return;
  is_dragging = which;
  dragging_tag = tag->duplicate();
  const int x = mapTo(window(), QPoint(0, 0)).x();
  dragged_initial = which == FROM ? x : x + width();
}

void TagBar::handle_moved(int window_x) {
  Project* project = Global::instance().current_project();
  if (!project || !dragging_tag || is_dragging == NONE) return;
  const double cel = _timeline->cel_size;
  // The pointer snaps to a multiple of the cel size, and the second rounding absorbs an edge that
  // lies off that grid. With cel 20, edge 206 and pointer 247, the snap gives 240, and 34 / 20 =
  // 1.7 becomes 2 steps.
  const double snapped = std::round(window_x / cel) * cel;
  const int steps = int(std::lround((snapped - dragged_initial) / cel));
  if (is_dragging == FROM) {
    // Steps are added to the real tag's value, not the duplicate's, so repeated moves do not
    // accumulate. The bounds keep from at 1 or above and never past to, so the tag keeps at least
    // one frame.
    dragging_tag->from = qBound(1, tag->from + steps, tag->to);
  } else {
    dragging_tag->to = qBound(tag->from, tag->to + steps, int(project->frames.size()));
  }
  update_position_and_size(dragging_tag);
}

void TagBar::handle_released() {
  // The drag state is cleared before the edit is committed, so a relayout that follows uses the
  // real tag and no longer the preview.
  const Drag which = is_dragging;
  const auto copy = dragging_tag;
  is_dragging = NONE;
  dragging_tag.reset();
  if (!copy) return;
  _resize_tag(which, which == FROM ? copy->from : copy->to);
}

void TagBar::_resize_tag(Drag which, int value) {
  Project* project = Global::instance().current_project();
  if (!project || !tag || which == NONE) return;
  const auto old_tags = project->animation_tags();
  // The lookup compares pointers, so a bar whose tag object is no longer in the project's list
  // changes nothing.
  const int index = old_tags.indexOf(tag);
  if (index < 0) return;
  // An unchanged end only restores the bar's position and adds nothing to the history.
  if ((which == FROM ? tag->from : tag->to) == value) {
    update_position_and_size();
    return;
  }
  QList<std::shared_ptr<AnimationTag>> new_tags;
  // Every tag is duplicated and only the copy is changed, so old_tags still holds the original
  // values for undo. The steps capture the raw project pointer, so the project must outlive them.
  for (const auto& t : old_tags) new_tags.append(t->duplicate());
  (which == FROM ? new_tags[index]->from : new_tags[index]->to) = value;
  // The history's version moves with the action, so the project is marked changed too.
  PropertyEdit edit(*project, QStringLiteral("Resize Frame Tag"), Project::TAG_PROPERTIES);
  edit.add_step([project, new_tags] { project->set_animation_tags(new_tags); },
                [project, old_tags] { project->set_animation_tags(old_tags); });
  edit.commit();
}

void TagBar::_on_button_pressed() {
  Project* project = Global::instance().current_project();
  if (!project || !tag) return;
  // The dialog is given the tag's index, so a tag no longer in the list opens nothing.
  const int index = project->animation_tags().indexOf(tag);
  if (index < 0) return;
  if (TagProperties* dialog = TimelineDialogs::tag_properties()) dialog->show_dialog(QRect(), index, true);
}

// ===== TagBarContainer =====

TagBarContainer::TagBarContainer(AnimationTimeline* timeline, QWidget* parent)
    : QWidget(parent), _timeline(timeline) {
  setObjectName(QStringLiteral("TagContainer"));
  setFixedHeight(BAR_HEIGHT + 2);
}

void TagBarContainer::rebuild() {
  for (TagBar* b : _bars) {
    // Deletion waits for the event loop, since a rebuild may be triggered from inside a bar's own
    // mouse handler. Hiding removes the old bar from view at once.
    b->hide();
    b->deleteLater();
  }
  _bars.clear();
  Project* project = Global::instance().current_project();
  if (!project) return;
  for (const auto& tag : project->animation_tags()) {
    auto* bar = new TagBar(_timeline, this);
    bar->set_tag(tag);
    // Children created under a parent that is already visible stay hidden until shown explicitly.
    bar->show();
    _bars.append(bar);
  }
  relayout();
}

void TagBarContainer::relayout() {
  // Passing dragging_tag keeps a running drag's preview in place; it is null otherwise, and the
  // bar then uses its own tag.
  for (TagBar* b : _bars) b->update_position_and_size(b->dragging_tag);
}

void TagBarContainer::set_scroll_offset(int offset) {
  if (offset == _offset) return;
  _offset = offset;
  // Starts from the unscrolled rectangle each time, so offsets do not add up: x 120 goes to 70 at
  // offset 50, then to 40 at offset 80.
  for (TagBar* b : _bars) b->setGeometry(b->content_rect().translated(-_offset, 0));
}
