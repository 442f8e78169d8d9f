/*
 * Draws the eye button with its number of readers, the popover that lists them and the way into
 * the share dialog. A click runs toggleList(), which opens a TranscriptShareWatchers popup; its
 * share button calls back to the control, which closes the popup and opens the dialog as a sheet.
 * Both widgets follow the changed() signal of one TranscriptSharesModel, the list through
 * rebuild() and the control through refresh(). Requests started from the list can outlive it, so
 * their callbacks run only while a QPointer to the list holds.
 */
#include "features/sharing/ui/TranscriptShareControl.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "design/PopoverPlacement.h"
#include "design/Scale.h"
#include "design/VarnuFont.h"
#include "design/ui/ElidedLabel.h"
#include "design/ui/SheetHost.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/hosts/ui/HostsButton.h"
#include "features/hosts/ui/HostsRule.h"
#include "features/sharing/SharePresentation.h"
#include "features/sharing/TranscriptSharesModel.h"
#include "features/sharing/ui/TranscriptShareDialog.h"
#include "platform/Cancellation.h"
#include "platform/ui/Symbols.h"

namespace varnu {

namespace {

constexpr int kButtonHeight = 22;

// Gives a widget margins by wrapping it in a box. addWidget() makes the box its parent, so the
// widget can be created without one; the box itself belongs to `parent`.
QWidget* inset(QWidget* w, int left, int top, int right, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, top, right, bottom);
    l->addWidget(w);
    return box;
}

// Ends the share, then reports to the list if it still exists. The arguments are taken by value
// because the coroutine goes on after its caller has returned, and `shares` is used only before
// the wait.
QCoro::Task<> revoke(QPointer<TranscriptShareWatchers> list, TranscriptSharesModel* shares,
                     TranscriptShare share, std::function<void(std::optional<QString>)> done) {
    QCoro::Task<std::optional<QString>> ending = shares->end(std::move(share));
    const std::optional<QString> failure = co_await std::move(ending);
    if (list)
        done(failure);
}

// Works like revoke(): the popup may be closed before the load answers, and `done` would then
// write to a destroyed list.
QCoro::Task<> load(TranscriptSharesModel* shares, QString workspaceId,
                   QPointer<TranscriptShareWatchers> list, std::function<void()> done) {
    QCoro::Task<> loading = shares->loadWatchers(std::move(workspaceId));
    co_await std::move(loading);
    if (list)
        done();
}

}  // namespace

// ---- the readers list ---------------------------------------------------------------------

TranscriptShareWatchers::TranscriptShareWatchers(QString workspaceId, TranscriptSharesModel& shares,
                                                 std::function<void()> onShare, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      m_workspaceId(std::move(workspaceId)),
      m_shares(shares),
      m_onShare(std::move(onShare)) {
    setObjectName(QStringLiteral("shareWatchers"));
    setAccessibleName(QStringLiteral("Reading this conversation"));
    // Closing the popup also deletes it, so toggleList() builds a fresh list for each opening.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(kWidth);
    followTheme(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    column->setSpacing(Spacing::xxs);
    column->addWidget(
        inset(new ThemedLabel(QStringLiteral("Reading this conversation"),
                              VarnuFont::regular(TypeScale::caption), Role::TextFaint),
              Spacing::m, Spacing::xs, Spacing::m, Spacing::xxs, this));
    // The part that rebuild() empties and fills again; the heading, the rule and the share button
    // lie outside it and are made once.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("shareWatchersBody"));
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->layout()->setSpacing(Spacing::xxs);
    column->addWidget(m_body);
    // Only keeps 1 px of height free. paintEvent() finds this widget by its object name and draws
    // the line in its place, so the name must match there.
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(false);
    column->addSpacing(Spacing::xs);
    column->addWidget(rule);
    rule->setObjectName(QStringLiteral("shareWatchersRule"));
    column->addSpacing(Spacing::xs);
    auto* share = new HostsButton(QStringLiteral("Share with someone…"), KitButton::Kind::link);
    share->setObjectName(QStringLiteral("shareWithSomeone"));
    connect(share, &QAbstractButton::clicked, this, [this] {
        if (m_onShare)
            m_onShare();
    });
    auto* shareRow = new QWidget(this);
    auto* shareLayout = new QHBoxLayout(shareRow);
    shareLayout->setContentsMargins(Spacing::m, 0, Spacing::m, Spacing::xs);
    shareLayout->addWidget(share);
    shareLayout->addStretch(1);
    column->addWidget(shareRow);
    connect(&m_shares, &TranscriptSharesModel::changed, this, &TranscriptShareWatchers::rebuild);
    // Shows what the store already holds while the load below is under way: the rows of an earlier
    // load, or the loading note.
    rebuild();
    // Every opening reads the readers again.
    QPointer<TranscriptShareWatchers> self(this);
    detach(load(&m_shares, m_workspaceId, self,
                [self] {
                    self->m_loading = false;
                    self->rebuild();
                }),
           "load the readers");
}

TranscriptShareWatchers::~TranscriptShareWatchers() = default;

// Empties m_body and fills it from the store's entry: a row for each reader or a single note, then
// a failure line if there is one. It runs on every changed() of the store, also for other
// workspaces, so nothing that must last may be kept in the row widgets.
void TranscriptShareWatchers::rebuild() {
    QLayout* layout = m_body->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<TranscriptSharesModel::Watchers> entry = m_shares.watchers(m_workspaceId);
    // After a failed load the old rows are still here, since runLoadWatchers() carries them over;
    // the failure then appears below them.
    if (entry && !entry->rows.empty()) {
        for (const TranscriptShare& share : entry->rows) {
            auto* row = new QWidget(m_body);
            row->setObjectName(QStringLiteral("reader_") + share.id);
            if (share.viewer)
                row->setToolTip(share.viewer->email);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(Spacing::m, Spacing::xs, Spacing::m, Spacing::xs);
            h->setSpacing(Spacing::m);
            auto* lines = new QVBoxLayout;
            lines->setSpacing(1);
            auto* name = new ElidedLabel(VarnuFont::regular(TypeScale::body), Role::Text,
                                         Qt::ElideRight, row);
            name->setFullText(SharePresentation::readerName(share));
            name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            name->setObjectName(QStringLiteral("readerName"));
            auto* status = new ElidedLabel(
                VarnuFont::regular(TypeScale::caption),
                SharePresentation::readerReading(share) ? Role::TextDim : Role::Warning,
                Qt::ElideRight, row);
            status->setFullText(SharePresentation::readerStatus(share));
            status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            status->setObjectName(QStringLiteral("readerStatus"));
            lines->addWidget(name);
            lines->addWidget(status);
            h->addLayout(lines, 1);
            auto* revokeButton =
                new HostsButton(QStringLiteral("Revoke"), KitButton::Kind::destructive, row);
            revokeButton->setObjectName(QStringLiteral("revoke"));
            revokeButton->setToolTip(QStringLiteral(
                "They stop seeing it straight away. What they have already read stays theirs."));
            // m_busy holds the share's id while an accept or end of it runs. take() and release()
            // emit changed(), so this is worked out anew at both ends of a request.
            revokeButton->setAllowed(!m_shares.busy().contains(share.id));
            QPointer<TranscriptShareWatchers> self(this);
            connect(revokeButton, &QAbstractButton::clicked, this, [this, self, share] {
                detach(revoke(self, &m_shares, share,
                              [self](std::optional<QString> failure) {
                                  self->m_failure = std::move(failure);
                                  self->rebuild();
                              }),
                       "revoke a reader");
            });
            h->addWidget(revokeButton, 0, Qt::AlignVCenter);
            layout->addWidget(row);
        }
    } else {
        // There is no entry until a first load has stored its answer, and until then the note says
        // it is loading.
        const bool nobody = entry && entry->loaded;
        auto* note = new ThemedLabel(
            nobody ? QStringLiteral("Nobody yet.") : QStringLiteral("Loading…"),
            VarnuFont::regular(TypeScale::footnote), nobody ? Role::TextDim : Role::TextFaint);
        note->setObjectName(QStringLiteral("readersNote"));
        layout->addWidget(inset(note, Spacing::m, Spacing::xs, Spacing::m, Spacing::xs, m_body));
    }
    // The failure of a revoke goes before that of a load. Each revoke replaces m_failure with its
    // outcome, so a later success clears it and the entry's own failure, if any, shows again.
    const std::optional<QString> failure = m_failure ? m_failure
                                           : entry   ? entry->failure
                                                     : std::nullopt;
    if (failure) {
        auto* rule = new HostsRule(*failure, Tone::failed);
        rule->setObjectName(QStringLiteral("readersFailure"));
        layout->addWidget(inset(rule, Spacing::m, 0, Spacing::m, 0, m_body));
    }
    // A popup is a window of its own with no outer layout to resize it, so it fits itself to the
    // new rows.
    adjustSize();
}

void TranscriptShareWatchers::popUpBelow(const QRect& anchorGlobal) {
    adjustSize();
    // There is no screen if the anchor's centre lies outside all of them. A room of four times the
    // popup's size at the origin is then used: for 300 by 200, that is 1200 by 800.
    QScreen* screen = QGuiApplication::screenAt(anchorGlobal.center());
    const QRect screenRoom = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size() * 4);
    const QRect windowRoom = parentWidget() && parentWidget()->window()
                                 ? parentWidget()->window()->frameGeometry()
                                 : screenRoom;
    // Moved before show(), so the popup comes up in its final place.
    move(PopoverPlacement::place(anchorGlobal, sizeHint(), windowRoom, screenRoom, Spacing::xs));
    show();
    setFocus(Qt::PopupFocusReason);
}

void TranscriptShareWatchers::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    QPainter p(this);
    p.fillRect(rect(), pal.bgElev);
    p.setPen(QPen(pal.border, 1));
    // drawRect() with a 1 px pen reaches one pixel past the given size, so the rectangle is made
    // one smaller. At a width of 300 the side edges fall on columns 0 and 299.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (QWidget* rule = findChild<QWidget*>(QStringLiteral("shareWatchersRule")))
        p.fillRect(QRect(rule->pos(), rule->size()), pal.hairline);
}

// ---- the control ---------------------------------------------------------------------------

TranscriptShareControl::TranscriptShareControl(QString workspaceId, QString conversationName,
                                               int watchers, TranscriptSharesModel& shares,
                                               QWidget* parent)
    : QAbstractButton(parent),
      m_workspaceId(std::move(workspaceId)),
      m_conversationName(std::move(conversationName)),
      m_watchers(watchers),
      m_shares(shares) {
    setObjectName(QStringLiteral("shareControl"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    followTheme(this);
    connect(this, &QAbstractButton::clicked, this, &TranscriptShareControl::toggleList);
    connect(&m_shares, &TranscriptSharesModel::changed, this, &TranscriptShareControl::refresh);
    refresh();
}

TranscriptShareControl::~TranscriptShareControl() {
    if (m_list)
        m_list->close();
    // The sheet is opened on the window, not inside this control, so it has to be taken down here.
    SheetHost::takeDown(m_sheet);
}

void TranscriptShareControl::setWatchers(int watchers) {
    m_watchers = watchers;
    refresh();
}

// Passes on both sources of the number: the entry loaded into the store and the figure last given
// to setWatchers(). No value means that the control hides.
std::optional<int> TranscriptShareControl::count() const {
    return SharePresentation::count(m_shares.watchers(m_workspaceId), m_watchers);
}

TranscriptShareDialog* TranscriptShareControl::dialog() const {
    return m_sheet ? qobject_cast<TranscriptShareDialog*>(m_sheet->card()) : nullptr;
}

void TranscriptShareControl::refresh() {
    const std::optional<int> n = count();
    if (!n) {
        // Not this person's readers: nothing to show, and the popover goes with the control.
        if (m_list)
            m_list->close();
        hide();
        return;
    }
    setToolTip(SharePresentation::controlHelp(*n));
    setAccessibleName(SharePresentation::controlName(*n));
    // Shown again only inside its header: a control without a parent would become a window.
    if (parentWidget() && isHidden())
        show();
    // The digits are part of sizeHint(), so the layout around the control must hear of a new
    // count; update() alone would only repaint at the old width.
    updateGeometry();
    update();
}

void TranscriptShareControl::toggleList() {
    if (m_list) {
        m_list->close();
        return;
    }
    QPointer<TranscriptShareControl> self(this);
    m_list = new TranscriptShareWatchers(
        m_workspaceId, m_shares,
        [self] {
            if (!self)
                return;
            // An open popup takes the mouse and keyboard, so it closes before the sheet comes up.
            // This callback belongs to the list being closed; Qt puts off the deletion on close,
            // so it can still finish.
            if (self->m_list)
                self->m_list->close();
            self->openDialog();
        },
        this);
    m_list->popUpBelow(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

void TranscriptShareControl::openDialog() {
    if (m_sheet)
        return;
    QPointer<TranscriptShareControl> self(this);
    // The dialog and the sheet get the same function, so either can ask to be closed. The QPointer
    // covers a control that is destroyed while they still hold it.
    auto close = [self] {
        if (self)
            SheetHost::takeDown(self->m_sheet);
    };
    auto* card = new TranscriptShareDialog(m_workspaceId, m_conversationName, m_shares, close);
    m_sheet = new SheetHost(window(), card, close);
}

QSize TranscriptShareControl::sizeHint() const {
    const int n = count().value_or(0);
    // One line height of the body font for the eye, with a margin on both sides. A count above 0
    // adds a gap and the width of its digits; at 0 paintEvent() draws no number, so none is
    // allowed for.
    int width = Spacing::xs * 2 + QFontMetrics(VarnuFont::system(TypeScale::body)).height();
    if (n > 0)
        width += Spacing::xxs + QFontMetrics(VarnuFont::monospace(TypeScale::caption))
                                    .horizontalAdvance(QString::number(n));
    return QSize(width, kButtonHeight);
}

void TranscriptShareControl::paintEvent(QPaintEvent*) {
    const Palette& pal = currentPalette();
    const int n = count().value_or(0);
    const QColor ink = n > 0 ? pal.textMid : pal.textDim;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown())
        p.fillRect(rect(), pal.surfaceHover);
    // The eye is 0.8 of a line high and centred: a 20 px line gives 16, and in a control 22 px
    // high its top is at 3.
    const qreal side = QFontMetricsF(VarnuFont::system(TypeScale::body)).height() * 0.8;
    const QRectF eye(Spacing::xs, (height() - side) / 2, side, side);
    Symbols::paint(p, eye, QStringLiteral("eye"), ink);
    if (n > 0) {
        p.setFont(VarnuFont::monospace(TypeScale::caption));
        p.setPen(ink);
        p.drawText(
            QRectF(eye.right() + Spacing::xxs, 0, width() - eye.right() - Spacing::xxs, height()),
            Qt::AlignVCenter | Qt::AlignLeft, QString::number(n));
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.accent, 1));
        p.setBrush(Qt::NoBrush);
        // Half a pixel in on each side puts the 1 px pen on whole pixels, so the smoothed ring
        // stays sharp and is not cut at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

}  // namespace varnu
