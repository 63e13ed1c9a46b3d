/*
 * Draws a label as an HTML link while enabled and as plain text while disabled, rebuilding its
 * text in Refresh on every enabled change. The mouse uses the label's own link handling. From the
 * keyboard the whole label takes the focus, Enter, Return or Space emit linkActivated with the
 * href, and paintEvent adds a focus frame.
 */
#include "gui/LinkLabel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

LinkLabel::LinkLabel(const QString& text, const QString& href, QWidget* parent)
    : QLabel(parent), text_(text), href_(href) {
    // The label's own keyboard handling of links stops twice on a single link and keeps
    // Shift+Tab inside it; the label takes the keyboard as a whole instead.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::StrongFocus);
    Refresh();
}

void LinkLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        Refresh();
    }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (isEnabled()) {
                Q_EMIT linkActivated(href_);
                return;
            }
            break;
        default:
            break;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Marked as a keyboard focus change so that styles which draw focus frames only after keyboard
    // use still draw this one.
    option.state |= QStyle::State_KeyboardFocusChange;
    option.backgroundColor = palette().color(QPalette::Window);
    // The frame hugs the text: a rect of the preferred size from the contents' corner, clipped to
    // the contents.
    const QRect text = contentsRect().intersected(
        QRect(contentsRect().topLeft(), sizeHint()).adjusted(0, 0, -1, -1));
    option.rect = text;
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void LinkLabel::Refresh() {
    if (isEnabled()) {
        // Both parts are HTML-escaped so that < or & in them cannot break the markup.
        setText(QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(href_.toHtmlEscaped(), text_.toHtmlEscaped()));
        setCursor(Qt::PointingHandCursor);
    } else {
        setText(text_.toHtmlEscaped());
        unsetCursor();
    }
}
