/*
 * Wraps a view in an MDI sub-window and keeps its place in two ways: a map of last sizes by kind
 * that lives as long as the process, and stored values written as the window moves or changes
 * size. Those writes wait for the first change of activation, so geometry set during creation does
 * not replace what was stored. A close passes through closeEvent, which looks for open modal
 * dialogs, then asks the view, then leaves the rest to Qt.
 */
#include "app/ChildFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMdiArea>
#include <map>

#include "app/MainFrame.h"
#include "app/SettingsStore.h"

namespace vesmar {

namespace {

std::map<QString, QSize>& RememberedSizes() {
    static std::map<QString, QSize> sizes;
    return sizes;
}

}  // namespace

QSize DefaultChildSize(const QString& kind, const QMdiArea* area, double widthShare,
                       double heightShare, QSize least) {
    // The area's size is known once it is shown.
    const QSize room = area && area->isVisible() ? area->viewport()->size() : QSize();
    QSize size;
    if (const auto found = RememberedSizes().find(kind); found != RememberedSizes().end())
        size = found->second;
    else
        size = QSize(int(room.width() * widthShare), int(room.height() * heightShare));
    // The area's limit comes last and wins over `least`. With a room of 350x500, shares of 0.5 and
    // a least size of 400x300, 175x250 grows to 400x300 and is cut to 350x300. When the area is
    // not visible the room is -1x-1, the shares give nothing positive, and a kind without a
    // remembered size opens at `least`.
    size = size.expandedTo(least);
    if (room.isValid() && !room.isEmpty())
        size = size.boundedTo(room);
    return size;
}

void RememberChildSize(const QString& kind, QSize size) {
    // The frame passes its placement key as the kind, so DefaultChildSize finds this size only
    // under the same string.
    if (size.isValid() && !size.isEmpty())
        RememberedSizes()[kind] = size;
}

bool HasOpenDialog(const QWidget* owner) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isModal())
            continue;
        // The walk starts at the dialog's parent, so it finds dialogs parented to the owner or to
        // a widget inside it, but not one parented to the main window.
        for (QWidget* up = window->parentWidget(); up; up = up->parentWidget()) {
            if (up == owner)
                return true;
        }
    }
    return false;
}

CChildFrame::CChildFrame(QWidget* view, const QString& placementKey, QWidget* parent)
    : QMdiSubWindow(parent), m_placementKey(placementKey) {
    // An accepted close deletes the frame and the view it owns; pointers to either are dead after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(view);
    setWindowTitle(view->windowTitle());
    // Activation inside the MDI area, as well as of the whole window (event()).
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates before, Qt::WindowStates now) {
                // The exclusive or leaves only the state bits that changed, so maximising an
                // already active window does not count as an activation.
                if ((before ^ now) & Qt::WindowActive)
                    m_activatedOnce = true;
            });
    if (CMainFrame* main = CMainFrame::Instance())
        main->ChildFrameCreated();
}

CChildFrame::~CChildFrame() {
    if (CMainFrame* main = CMainFrame::Instance())
        main->ChildFrameDestroyed(this);
}

CChildView* CChildFrame::View() const {
    // The cast gives null for a view that does not implement CChildView; closeEvent then closes
    // without asking.
    return dynamic_cast<CChildView*>(widget());
}

void CChildFrame::CloseWithoutCheck() {
    // Skips only the view's question: an open modal dialog still keeps the window.
    m_force = true;
    close();
}

QRect CChildFrame::StoredPlacement(const QString& placementKey, const QRect& defaults) {
    const auto value = [&](const char* suffix, int fallback) {
        return LoadWindowValue((placementKey + QLatin1String(suffix)).toLatin1().constData(),
                               fallback);
    };
    return QRect(value("X", defaults.x()), value("Y", defaults.y()), value("W", defaults.width()),
                 value("H", defaults.height()));
}

void CChildFrame::SetOuterGeometry(const QRect& rect) {
    // A sub-window's geometry is its outer rectangle in the area's viewport.
    setGeometry(rect);
}

bool CChildFrame::event(QEvent* event) {
    // Moves and sizes of the creation happen before the first activation.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        m_activatedOnce = true;
    return QMdiSubWindow::event(event);
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // A screen reader can press the close of a window behind its dialog;
    // the window stays until the dialog has returned.
    if (HasOpenDialog(this)) {
        QApplication::beep();
        event->ignore();
        return;
    }
    // Asked last because MustStayOpen may put a question to the user, which would be pointless for
    // a forced close.
    if (!m_force && View() && View()->MustStayOpen()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // Checked after the base class has decided, so a refused close records nothing; a minimised or
    // maximised size would be a poor start for the next window.
    if (event->isAccepted() && !m_placementKey.isEmpty() &&
        !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        RememberChildSize(m_placementKey, size());
}

bool CChildFrame::StoresPlacement() const {
    return m_activatedOnce && AppSettings().SaveMDI && !m_placementKey.isEmpty();
}

void CChildFrame::SaveValue(const char* suffix, int value) const {
    SaveWindowValue((m_placementKey + QLatin1String(suffix)).toLatin1().constData(), value);
}

void CChildFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    if (!StoresPlacement())
        return;
    SaveValue("X", geometry().x());
    SaveValue("Y", geometry().y());
}

void CChildFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    if (!StoresPlacement())
        return;
    SaveValue("W", geometry().width());
    SaveValue("H", geometry().height());
}

}  // namespace vesmar
