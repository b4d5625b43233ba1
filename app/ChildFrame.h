// CChildFrame: the MDI child window that holds the pipeline list or a
// pipeline card. It puts the shell's questions to its view (CChildView), lets
// the view refuse to close, tells the main frame when it comes and goes (the
// toolbar "Панель профилей") and, with SaveMDI on, stores its outer position
// and size under "<key>X", "<key>Y", "<key>W", "<key>H" once it has been
// activated for the first time.
#pragma once

#include <QMdiSubWindow>
#include <QRect>
#include <QSize>
#include <QString>

class QMdiArea;

#include "engine/runtime/Settings.h"

namespace vesmar {

// What the shell asks the view inside a child frame.
class CChildView {
public:
    virtual ~CChildView() = default;
    // Start a new pipeline (true) or not.
    virtual void SetNewPipeline(bool /*isNew*/) {}
    // Whether the view holds a new, never saved pipeline.
    virtual bool HoldsNewPipeline() const { return false; }
    // Load this entry (a card) or announce a saved one (the list); null: none.
    virtual void LoadEntry(const _PPL* /*entry*/) {}
    // True when the view must stay open (it may ask the user first).
    virtual bool MustStayOpen() { return false; }
};

// The outer size a child window of `kind` opens with when it has no stored
// place: the size the last window of its kind had when it closed during this
// session, else the share `widthShare` x `heightShare` of the MDI area's
// size; never smaller than `least` nor larger than the area.
QSize DefaultChildSize(const QString& kind, const QMdiArea* area, double widthShare,
                       double heightShare, QSize least);
// Keeps `size` as the size of the next window of `kind` (a window that was
// neither minimised nor maximised, as it closes).
void RememberChildSize(const QString& kind, QSize size);

// True while a modal dialog or box shown on behalf of `owner` (or of one of
// its children) is open, even when its window can be reached behind that
// dialog: the owner must not be destroyed under the dialog's running exec().
bool HasOpenDialog(const QWidget* owner);

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // `view` is owned by the frame and should implement CChildView.
    // `placementKey` ("ListPpl", "CardPpl") names the stored placement; empty
    // stores none.
    CChildFrame(QWidget* view, const QString& placementKey, QWidget* parent = nullptr);
    ~CChildFrame() override;

    // The view as the shell's questions see it; null when it answers none.
    CChildView* View() const;

    // Closes the window without asking its view.
    void CloseWithoutCheck();

    // The stored outer rectangle of `placementKey` (with the defaults for
    // absent values), in the coordinates of the MDI area.
    static QRect StoredPlacement(const QString& placementKey, const QRect& defaults);
    // Gives the frame that outer rectangle.
    void SetOuterGeometry(const QRect& rect);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool StoresPlacement() const;
    void SaveValue(const char* suffix, int value) const;

    QString m_placementKey;
    bool m_activatedOnce = false;
    bool m_force = false;
};

}  // namespace vesmar
