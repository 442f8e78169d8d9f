#include "features/native/ui/NativeQuickOpenPanel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "design/VarnuFont.h"
#include "design/WorkspaceSignal.h"
#include "design/ui/BillingHairline.h"
#include "design/ui/SlimScrollBars.h"
#include "design/ui/SymbolView.h"
#include "design/ui/Themed.h"
#include "design/ui/ThemedLabel.h"
#include "features/native/NativeSearch.h"
#include "features/shell/WorkspaceRowModel.h"
#include "platform/Clock.h"
#include "platform/ui/Symbols.h"
#include "state/AppModel.h"

namespace varnu {

namespace {
constexpr int kSearchHeight = 44;
constexpr int kFooterHeight = 30;
constexpr int kPadH = 12;
constexpr int kSearchSpacing = 8;
constexpr int kFooterSpacing = 12;
constexpr int kListPadding = 4;
constexpr int kRowSpacing = 1;
constexpr int kRowHeight = 40;
constexpr int kRowPadH = 10;
constexpr int kDot = 7;
constexpr qreal kRowRadius = 6;
constexpr int kEmptyPadding = 20;
constexpr int kEmptySpacing = 4;
constexpr qreal kFieldPoints = 15;
constexpr qreal kIconPoints = 12;
constexpr qreal kHintPoints = 11;
const QString kSeparator = QStringLiteral(" \u00b7 ");

QColor dotColour(WorkspaceSignal signal, const Palette& pal) {
    switch (signal) {
        case WorkspaceSignal::Attention:
            return pal.warning;
        case WorkspaceSignal::Failed:
            return pal.danger;
        case WorkspaceSignal::Live:
            return pal.success;
        case WorkspaceSignal::Still:
            return pal.textDim;
        case WorkspaceSignal::Ended:
            return pal.textFaint;
    }
    return pal.textDim;
}

// One workspace of the list: a dot in its state's colour, the name over the subtitle, a
// lock when it is encrypted; filled while highlighted or under the pointer.
class QuickOpenRow final : public QAbstractButton {
public:
    QuickOpenRow(const Workspace& workspace, WorkspaceSignal signal, QString subtitle,
                 QWidget* parent)
        : QAbstractButton(parent),
          m_signal(signal),
          m_subtitle(std::move(subtitle)),
          m_locked(workspace.e2eEnabled) {
        setText(workspace.name);
        setObjectName(QStringLiteral("quickOpenRow"));
        setProperty("workspaceId", workspace.id);
        setAccessibleName(workspace.name);
        setFixedHeight(kRowHeight);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    void setSelected(bool selected) {
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected || underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_selected ? pal.selected : pal.surfaceHover);
            p.drawRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
        }
        const int mid = height() / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(dotColour(m_signal, pal));
        p.drawEllipse(QRect(kRowPadH, mid - kDot / 2, kDot, kDot));
        int right = width() - kRowPadH;
        if (m_locked) {
            const qreal side = Symbols::boxSide(kIconPoints);
            Symbols::paint(p, QRectF(right - side, mid - side / 2, side, side),
                           QStringLiteral("lock.fill"), pal.textDim);
            right -= int(side) + kRowPadH;
        }
        const int left = kRowPadH + kDot + kRowPadH;
        const QFont title = VarnuFont::font(VarnuFont::Face::Medium, 13);
        const QFont sub = VarnuFont::font(VarnuFont::Face::Regular, 11);
        const QFontMetrics tm(title);
        const QFontMetrics sm(sub);
        const int top = (height() - tm.height() - sm.height()) / 2;
        p.setFont(title);
        p.setPen(pal.text);
        p.drawText(QRect(left, top, right - left, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   tm.elidedText(text(), Qt::ElideRight, right - left));
        p.setFont(sub);
        p.setPen(pal.textDim);
        p.drawText(QRect(left, top + tm.height(), right - left, sm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   sm.elidedText(m_subtitle, Qt::ElideRight, right - left));
    }

private:
    WorkspaceSignal m_signal;
    QString m_subtitle;
    bool m_locked;
    bool m_selected = false;
};

ThemedLabel* hint(const QString& text, QWidget* parent) {
    return new ThemedLabel(text, VarnuFont::monospace(kHintPoints), Role::TextFaint, parent);
}
}  // namespace

QString NativeQuickOpenPanel::subtitle(const Workspace& workspace, const QDateTime& now) {
    QString out = workspace.agentHostHostname;
    if (workspace.branch && !workspace.branch->isEmpty())
        out += kSeparator + *workspace.branch;
    switch (WorkspaceRowModel::signal(workspace, now)) {
        case WorkspaceSignal::Attention:
            return out + kSeparator + QStringLiteral("needs you");
        case WorkspaceSignal::Failed:
            return out + kSeparator + QStringLiteral("failed");
        case WorkspaceSignal::Still:
            return out + kSeparator + QStringLiteral("quiet");
        case WorkspaceSignal::Ended:
            return out + kSeparator + QStringLiteral("ended");
        case WorkspaceSignal::Live:
            break;
    }
    return out;
}

NativeQuickOpenPanel::NativeQuickOpenPanel(AppModel& app, Clock& clock,
                                           std::function<void(const QString&)> onOpen,
                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent),
      m_app(app),
      m_clock(clock),
      m_onOpen(std::move(onOpen)),
      m_onDismiss(std::move(onDismiss)) {
    setObjectName(QStringLiteral("quickOpenPanel"));
    setFixedSize(kSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* search = new QWidget(this);
    search->setFixedHeight(kSearchHeight);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(kPadH, 0, kPadH, 0);
    searchRow->setSpacing(kSearchSpacing);
    searchRow->addWidget(
        new SymbolView(QStringLiteral("magnifyingglass"), kIconPoints, Role::TextDim, search));
    m_field = new QLineEdit(search);
    m_field->setObjectName(QStringLiteral("quickOpenField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Workspace, project, branch or host"));
    m_field->setAccessibleName(QStringLiteral("Find workspace"));
    m_field->setFont(VarnuFont::font(VarnuFont::Face::Regular, kFieldPoints));
    colourTextInput(m_field);
    followTheme(m_field, [this] { colourTextInput(m_field); });
    m_field->installEventFilter(this);
    searchRow->addWidget(m_field, 1);
    m_clear = new QToolButton(search);
    m_clear->setObjectName(QStringLiteral("quickOpenClear"));
    m_clear->setAutoRaise(true);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setFocusPolicy(Qt::NoFocus);
    auto paintClear = [this] {
        m_clear->setIcon(QIcon(Symbols::pixmap(QStringLiteral("xmark.circle.fill"),
                                               currentPalette().textFaint, kIconPoints)));
    };
    paintClear();
    followTheme(m_clear, paintClear);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    column->addWidget(search);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    m_content = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("quickOpenList"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    SlimScrollBars::apply(m_scroll);
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(kListPadding, kListPadding, kListPadding, kListPadding);
    m_rows->setSpacing(kRowSpacing);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    m_content->addWidget(m_scroll);

    auto* empty = new QWidget(m_content);
    empty->setObjectName(QStringLiteral("quickOpenEmpty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(kEmptyPadding, kEmptyPadding, kEmptyPadding, kEmptyPadding);
    emptyColumn->setSpacing(kEmptySpacing);
    m_emptyTitle = new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, 15),
                                   Role::Text, empty);
    m_emptyTitle->setWordWrap(true);
    m_emptyDetail = new ThemedLabel(QString(), VarnuFont::font(VarnuFont::Face::Regular, 12),
                                    Role::TextDim, empty);
    m_emptyDetail->setWordWrap(true);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyDetail);
    emptyColumn->addStretch(1);
    m_content->addWidget(empty);
    column->addWidget(m_content, 1);
    column->addWidget(new BillingHairline(Qt::Horizontal, Role::BgLine, this));

    auto* footer = new QWidget(this);
    footer->setFixedHeight(kFooterHeight);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kPadH, 0, kPadH, 0);
    footerRow->setSpacing(kFooterSpacing);
    footerRow->addWidget(hint(QStringLiteral("\u2191\u2193 move"), footer));
    footerRow->addWidget(hint(QStringLiteral("\u23ce open"), footer));
    footerRow->addWidget(hint(QStringLiteral("esc close"), footer));
    footerRow->addStretch(1);
    m_count = hint(QString(), footer);
    m_count->setObjectName(QStringLiteral("quickOpenCount"));
    footerRow->addWidget(m_count);
    column->addWidget(footer);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        m_highlighted = 0;
        rebuild();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &NativeQuickOpenPanel::openHighlighted);
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
    // A background refresh while the panel is up: the list follows, the highlight stays.
    connect(&app, &AppModel::workspacesChanged, this, &NativeQuickOpenPanel::rebuild);
    followTheme(this);
    rebuild();
}

QString NativeQuickOpenPanel::query() const {
    return m_field->text();
}

QList<Workspace> NativeQuickOpenPanel::results() const {
    return NativeSearch::results(query(), m_app.workspaces());
}

QStringList NativeQuickOpenPanel::listedIds() const {
    QStringList out;
    for (QWidget* row : m_rowWidgets)
        out << row->property("workspaceId").toString();
    return out;
}

void NativeQuickOpenPanel::rebuild() {
    for (QWidget* row : std::as_const(m_rowWidgets))
        delete row;
    m_rowWidgets.clear();
    const QList<Workspace> list = results();
    const QDateTime now = m_clock.now();
    for (const Workspace& workspace : list) {
        auto* row = new QuickOpenRow(workspace, WorkspaceRowModel::signal(workspace, now),
                                     subtitle(workspace, now), m_rowsHost);
        const QString id = workspace.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { open(id); });
        m_rows->insertWidget(m_rows->count() - 1, row);
        m_rowWidgets.append(row);
    }
    if (list.isEmpty()) {
        if (m_app.workspaces().isEmpty()) {
            m_emptyTitle->setText(QStringLiteral("No workspaces in this organisation yet."));
            m_emptyDetail->setText(
                QStringLiteral("Press Ctrl+Shift+N to create one, or create it from the web app "
                               "and open it here."));
        } else {
            m_emptyTitle->setText(QStringLiteral("Nothing matches \u201c%1\u201d.").arg(query()));
            m_emptyDetail->setText(
                QStringLiteral("Varnu searches names, projects, branches, hosts and paths \u2014 "
                               "try a shorter piece of one."));
        }
        m_content->setCurrentIndex(1);
        m_count->clear();
        m_count->hide();
    } else {
        m_content->setCurrentIndex(0);
        m_count->setText(
            QStringLiteral("%1 of %2").arg(list.size()).arg(m_app.workspaces().size()));
        m_count->show();
    }
    showHighlight(false);
}

void NativeQuickOpenPanel::showHighlight(bool scroll) {
    for (qsizetype i = 0; i < m_rowWidgets.size(); ++i)
        static_cast<QuickOpenRow*>(m_rowWidgets[i])->setSelected(i == m_highlighted);
    if (!scroll || m_highlighted < 0 || m_highlighted >= m_rowWidgets.size())
        return;
    // The highlighted row in the middle of the list, as far as the list scrolls.
    QWidget* row = m_rowWidgets[m_highlighted];
    const int centre = row->y() + row->height() / 2 - m_scroll->viewport()->height() / 2;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    bar->setValue(std::clamp(centre, bar->minimum(), bar->maximum()));
}

void NativeQuickOpenPanel::move(int delta) {
    const qsizetype count = m_rowWidgets.size();
    if (count == 0)
        return;
    m_highlighted = int(std::clamp<qsizetype>(m_highlighted + delta, 0, count - 1));
    showHighlight(true);
}

void NativeQuickOpenPanel::openHighlighted() {
    const QList<Workspace> list = results();
    if (m_highlighted < 0 || m_highlighted >= list.size())
        return;
    open(list[m_highlighted].id);
}

void NativeQuickOpenPanel::open(const QString& id) {
    // The callbacks may take the panel down.
    const auto onDismiss = m_onDismiss;
    if (m_onOpen)
        m_onOpen(id);
    if (onDismiss)
        onDismiss();
}

bool NativeQuickOpenPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
            case Qt::Key_Down:
                move(1);
                return true;
            case Qt::Key_Up:
                move(-1);
                return true;
            case Qt::Key_Escape:
                if (m_onDismiss)
                    m_onDismiss();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NativeQuickOpenPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), currentPalette().bgSoft);
}

void NativeQuickOpenPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

}  // namespace varnu
