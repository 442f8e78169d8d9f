/*
 * Builds the path as a row of buttons inside a sideways scroll area and turns a click on one into
 * the opened signal with that folder's path. setCrumbs discards the old row and fills a new one in
 * order: buttons, slashes, the git mark, then a stretch. Rebuilds, resizes and changes of the
 * scroll range all end in keepShownFolderInView, which scrolls to the right end, while the wheel
 * moves the row freely in between.
 */
#include "features/files/ui/FilesCrumbBar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/BareBox.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"

namespace varnu {

namespace {

constexpr int kHeight = 24;
constexpr int kCrumbPadding = 8;  // around a crumb's name, both sides together

// A crumb: a flat text button, dim when it cannot be opened, never narrower than its name.
class CrumbButton final : public QAbstractButton {
public:
    CrumbButton(const QString& label, bool last, QWidget* parent)
        : QAbstractButton(parent), m_last(last) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_Hover);
        setFont(VarnuFont::font(m_last ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular,
                                TypeScale::footnote));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Measured with the button's own font, so the semibold last crumb gets the wider size it
        // needs. A name 50 px wide gives a button of 58 by 24, with 4 px on each side.
        return QSize(fontMetrics().horizontalAdvance(text()) + kCrumbPadding, kHeight);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const Palette& pal = currentPalette();
        if (underMouse() && isEnabled())
            p.fillRect(rect(), pal.surfaceHover);
        // Being disabled outranks being last: the folder shown is drawn faint too when it cannot
        // be opened.
        p.setPen(!isEnabled() ? pal.textFaint : m_last ? pal.text : pal.textMid);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_last;
};

// Empties the layout but keeps it for the next fill. A layout item does not own its widget, so the
// two are disposed of separately; the stretch has no widget and only its item goes.
void clearRow(QWidget* row) {
    QLayout* layout = row->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because a rebuild may start inside a crumb's own
            // clicked signal. Hiding at once keeps the old crumbs from showing under the new ones
            // until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

FilesCrumbBar::FilesCrumbBar(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("filesCrumbs"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    // Both background roles are made transparent so that what lies behind the bar shows through.
    QPalette clear = palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    m_row = new QWidget(this);
    m_row->setAutoFillBackground(false);
    auto* row = BareBox::rowOf(m_row, 0);
    // The row is never narrower than its crumbs: the area scrolls instead of squeezing them
    // over each other.
    row->setSizeConstraint(QLayout::SetMinimumSize);
    setWidget(m_row);
    // The row grows when a path arrives or the bar narrows: the folder shown stays in view.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &FilesCrumbBar::keepShownFolderInView);
}

void FilesCrumbBar::setCrumbs(const std::vector<FilesCrumb>& crumbs, bool isGitRepo,
                              const std::function<bool(const FilesCrumb&)>& canOpen) {
    clearRow(m_row);
    auto* row = static_cast<QHBoxLayout*>(m_row->layout());
    for (size_t i = 0; i < crumbs.size(); ++i) {
        const FilesCrumb& crumb = crumbs[i];
        // No slash stands between the first two crumbs: a, b and c read as a b / c.
        if (i > 1) {
            auto* slash = new ThemedLabel(
                QStringLiteral("/"), VarnuFont::font(VarnuFont::Face::Regular, TypeScale::footnote),
                Role::TextFaint, m_row);
            slash->setTextFormat(Qt::PlainText);
            slash->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->addWidget(slash);
        }
        auto* button = new CrumbButton(crumb.label, i + 1 == crumbs.size(), m_row);
        // An empty canOpen lets every crumb be opened.
        const bool openable = !canOpen || canOpen(crumb);
        button->setEnabled(openable);
        button->setToolTip(openable ? crumb.path
                                    : crumb.path + QStringLiteral(" is outside this project"));
        // The path is captured by value, since the crumbs belong to the caller and may be gone by
        // the time of the click.
        connect(button, &QAbstractButton::clicked, this,
                [this, path = crumb.path] { Q_EMIT opened(path); });
        row->addWidget(button);
    }
    if (isGitRepo) {
        auto* git = new SymbolView(QStringLiteral("arrow.triangle.branch"), TypeScale::tiny,
                                   Role::TextDim, m_row);
        git->setToolTip(QStringLiteral("This folder is a git repository"));
        row->addWidget(git);
    }
    // Takes up the spare width, so a short path stays at the left instead of spreading out.
    row->addStretch(1);
    m_row->adjustSize();
    keepShownFolderInView();
}

QList<QAbstractButton*> FilesCrumbBar::buttons() const {
    QList<QAbstractButton*> out;
    // Layout order is crumb order. The cast passes over slashes, the git mark and the stretch, and
    // crumbs waiting for deletion have already left the layout.
    QLayout* layout = m_row->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* b = qobject_cast<QAbstractButton*>(layout->itemAt(i)->widget()))
            out << b;
    }
    return out;
}

QSize FilesCrumbBar::sizeHint() const {
    return QSize(m_row->sizeHint().width(), kHeight);
}

QSize FilesCrumbBar::minimumSizeHint() const {
    // Lets a parent layout shrink the bar far below the path's width; the hidden part is reached
    // by scrolling.
    return QSize(kHeight, kHeight);
}

void FilesCrumbBar::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so that the scroll maximum is read after it has handled the new
    // size.
    QScrollArea::resizeEvent(event);
    keepShownFolderInView();
}

void FilesCrumbBar::wheelEvent(QWheelEvent* event) {
    // One row to move along: an up-and-down wheel moves it sideways too.
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // A common wheel notch is 120 units, so it moves three single steps: 120 * 20 / 40 is 60 px
    // for a step of 20. Turning up or left gives a positive delta and moves towards the root;
    // setValue stops at both ends.
    bar->setValue(bar->value() - steps * bar->singleStep() / 40);
    event->accept();
}

void FilesCrumbBar::keepShownFolderInView() {
    // The last crumb sits at the right end. When the whole path fits, the maximum is 0 and nothing
    // moves.
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

}  // namespace varnu
