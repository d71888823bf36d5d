#include "platform/forms/geometry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/environment.h"

namespace vorna::forms {

namespace {

std::optional<QMargins>& playedFrame() {
    static std::optional<QMargins> m;
    return m;
}

// The frame last seen around a window of the program: the best guess for a window that the
// desktop has not framed yet, since it frames the program's windows alike.
QMargins& lastFrameSeen() {
    static QMargins m;
    return m;
}

// Maximised, minimised or full-screen: the desktop's size, not the program's.
bool sizedByTheDesktop(const QWidget* w) {
    return w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

// The frame the desktop has put around a shown window; null while none is known.
QMargins realFrame(const QWidget* w) {
    if (playedFrame()) return *playedFrame();
    if (!w->isVisible()) return {};
    const QRect f = w->frameGeometry();
    const QRect g = w->geometry();
    const QMargins m(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    if (!m.isNull()) lastFrameSeen() = m;
    return m;
}

// A window is framed a moment after it shows; the placement waits that long for the frame.
constexpr int kFrameWaitMs = 1500;

// Places a window again where moveTwips was asked to put its frame, once the real frame is
// known and differs from the one guessed when it was placed.
class FramePlacement : public QObject {
public:
    static FramePlacement* of(QWidget* window) {
        QObject* p = window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
        return p ? static_cast<FramePlacement*>(p) : new FramePlacement(window);
    }

    void keep(const QRect& outer, const QMargins& used) {
        outer_ = outer;
        used_ = used;
        placedSize_ = window_->size();
        if (window_->isVisible()) waitForFrame();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_) return false;
        if (e->type() == QEvent::Show) waitForFrame();
        // The window moves into its frame when the desktop frames it.
        if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && window_->isVisible()) checkSoon(0);
        return false;
    }

private:
    static constexpr const char* kName = "vornaFramePlacement";

    explicit FramePlacement(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
        end_.setSingleShot(true);
        connect(&end_, &QTimer::timeout, this, [this] {
            setObjectName(QString());
            window_->removeEventFilter(this);
            deleteLater();
        });
    }

    void checkSoon(int ms) {
        QTimer::singleShot(ms, this, [this] { check(); });
    }

    void waitForFrame() {
        checkSoon(0);
        checkSoon(100);
        checkSoon(500);
        // Later on the window is the user's to move and size.
        end_.start(kFrameWaitMs);
    }

    void check() {
        // Sized since by the user or by the program: that size stands.
        if (!window_->isVisible() || sizedByTheDesktop(window_) || window_->size() != placedSize_) return;
        const QMargins real = realFrame(window_);
        if ((real.isNull() && !playedFrame()) || real == used_) return;
        const QRect outer = outer_;
        window_->resize(outer.size().shrunkBy(real).expandedTo(QSize(0, 0)));
        window_->move(outer.topLeft());
        // Unless a resize handler has placed the window again meanwhile.
        if (outer_ == outer) {
            used_ = real;
            placedSize_ = window_->size();
        }
    }

    QWidget* window_;
    QRect outer_;
    QMargins used_;
    QSize placedSize_;
    QTimer end_;
};

}  // namespace

QMargins frameMargins(const QWidget* window) {
    if (playedFrame()) return *playedFrame();
    if (window->windowFlags() & Qt::FramelessWindowHint) return {};
    const QMargins real = realFrame(window);
    if (!real.isNull() || (window->isVisible() && sizedByTheDesktop(window))) return real;
    return lastFrameSeen();
}

void playFrameMargins(std::optional<QMargins> margins) { playedFrame() = margins; }

QRect geometryTwips(const QWidget* w) {
    // A window's position is its frame's; its frame surrounds its client area.
    const QRect r = w->isWindow() ? QRect(w->pos(), w->size().grownBy(frameMargins(w))) : w->geometry();
    return QRect(toTwips(r.x()), toTwips(r.y()), toTwips(r.width()), toTwips(r.height()));
}

void moveTwips(QWidget* w, int left, int top, int width, int height) {
    const QRect asked(toPixels(left), toPixels(top), std::max(0, toPixels(width)), std::max(0, toPixels(height)));
    if (!w->isWindow()) {
        w->move(asked.topLeft());
        w->resize(asked.size());
        return;
    }
    // A window is placed by its frame: what the frame adds around the client area is taken
    // off the size asked for.
    const QMargins frame = frameMargins(w);
    w->move(asked.topLeft());
    w->resize(asked.size().shrunkBy(frame).expandedTo(QSize(0, 0)));
    FramePlacement::of(w)->keep(asked, frame);
}

QColor vbColor(quint32 bbggrr) {
    if (bbggrr == kSystemWindowColor) return systemWindowColor();
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

quint32 vbColorValue(const QColor& c) {
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

QColor systemWindowColor() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }

namespace {
QPalette::ColorRole backRole(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractItemView*>(w)) return QPalette::Base;
    if (qobject_cast<const QAbstractButton*>(w)) return QPalette::Button;
    return QPalette::Window;
}
}  // namespace

void setBackColor(QWidget* w, const QColor& c) {
    const QPalette::ColorRole role = backRole(w);
    QPalette p = w->palette();
    p.setColor(role, c);  // every colour group: a disabled box shows it too
    w->setPalette(p);
    if (role == QPalette::Window) w->setAutoFillBackground(true);
}

QColor backColor(const QWidget* w) { return w->palette().color(QPalette::Active, backRole(w)); }

}  // namespace vorna::forms
