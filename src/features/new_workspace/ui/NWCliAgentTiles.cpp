/*
 * Lays out one tile per coding agent in a grid that follows the width, and paints the tiles. State
 * comes in through setState, which passes it on to the tiles; a click goes out through the
 * callback and leaves the highlight alone until the caller sets the new selection. Tile i stands
 * for kAgents[i], and lookup, state and placing depend on that shared order. Height and placing
 * both take their column count from columnsFor, so the height asked for fits the rows placed.
 */
#include "features/new_workspace/ui/NWCliAgentTiles.h"

#include <QFontMetricsF>
#include <QPainter>

#include "design/Scale.h"
#include "design/Shapes.h"
#include "design/VarnuFont.h"
#include "design/ui/AgentMark.h"
#include "design/ui/Themed.h"
#include "features/new_workspace/CLIFlagCatalogue.h"

namespace varnu {

namespace {
// Used both for the size of the logo and for the title's offset in paintEvent, so the two move
// together.
constexpr int kMark = 22;
constexpr qreal kMissingOpacity = 0.45;

// A button that paints itself from two flags set by setState. The logo is a child widget with its
// own painting, and the rest is drawn in paintEvent.
class AgentTile final : public QAbstractButton {
public:
    AgentTile(CLIAgent agent, QWidget* parent) : QAbstractButton(parent), m_agent(agent) {
        setObjectName(QStringLiteral("agentTile.") + wireEnumRaw(agent));
        setText(wireEnumRaw(agent));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_mark = new AgentMark(wireEnumRaw(agent), kMark, this);
        m_mark->move(Spacing::m, Spacing::m);
        // Without this the logo would take the mouse presses that land on it, and the tile would
        // not be clicked there.
        m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        followTheme(this);
    }

    void setState(bool selected, bool missing, bool enabled) {
        // Missing wins over selected and enabled: a selected agent that the host lacks shows no
        // highlight and is disabled.
        m_selected = selected && !missing;
        m_missing = missing;
        setEnabled(enabled && !missing);
        const QString name = wireEnumRaw(m_agent);
        setToolTip(cliCommandName(m_agent) +
                   (missing ? QStringLiteral(" not found on this host") : QString()));
        setAccessibleName(name +
                          (missing ? QStringLiteral(", not found on this host") : QString()));
        setAccessibleDescription(m_selected ? QStringLiteral("selected") : QString());
        update();
    }
    bool selected() const { return m_selected; }
    bool missing() const { return m_missing; }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& pal = currentPalette();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set before the first fill, so background, border and text dim together.
        if (m_missing)
            p.setOpacity(kMissingOpacity);
        const QRectF r(rect());
        Shapes::fill(p, r, Radius::box, m_selected ? pal.selected : pal.bgQuiet);
        Shapes::strokeInside(p, r, Radius::box, m_selected ? pal.text : pal.border,
                             m_selected ? 2 : 1);
        const QFont title =
            VarnuFont::font(m_selected ? VarnuFont::Face::SemiBold : VarnuFont::Face::Regular, 13);
        p.setFont(title);
        p.setPen(pal.text);
        const QFontMetricsF fm(title);
        const qreal y = Spacing::m + kMark + 6;
        const qreal w = width() - 2 * Spacing::m;
        p.drawText(QRectF(Spacing::m, y, w, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                   fm.elidedText(text(), Qt::ElideRight, w));
        if (m_missing) {
            const QFont small = VarnuFont::font(VarnuFont::Face::Regular, TypeScale::caption);
            p.setFont(small);
            p.setPen(pal.textDim);
            p.drawText(QRectF(Spacing::m, y + fm.height() + 6, w, QFontMetricsF(small).height()),
                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral("not found"));
        }
    }

private:
    CLIAgent m_agent;
    AgentMark* m_mark;
    bool m_selected = false;
    bool m_missing = false;
};
}  // namespace

NWCliAgentTiles::NWCliAgentTiles(OnSelect onSelect, QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("CLI agent"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, so the widget grows taller when narrowing adds a row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (CLIAgent agent : kAgents) {
        auto* tile = new AgentTile(agent, this);
        // Each connection keeps its own copy of the callback, and an empty callback is allowed.
        connect(tile, &QAbstractButton::clicked, this, [onSelect, agent] {
            if (onSelect)
                onSelect(agent);
        });
        m_tiles.push_back(tile);
    }
}

// Gives nullptr for an agent that is not in kAgents, such as CLIAgent::unknown.
QAbstractButton* NWCliAgentTiles::tile(CLIAgent agent) const {
    for (size_t i = 0; i < std::size(kAgents); ++i)
        if (kAgents[i] == agent)
            return m_tiles[i];
    return nullptr;
}

// The cast holds because the constructor alone fills m_tiles, with AgentTile objects. An empty
// test function means that no agent is missing.
void NWCliAgentTiles::setState(CLIAgent selection, const Unavailable& unavailable, bool enabled) {
    for (size_t i = 0; i < std::size(kAgents); ++i)
        static_cast<AgentTile*>(m_tiles[i])
            ->setState(kAgents[i] == selection, unavailable && unavailable(kAgents[i]), enabled);
}

// n columns need n * 104 + (n - 1) * 8, so adding one gap to the width allows a plain division by
// 112. A width of 552 gives 560 / 112 = 5 and 551 gives 4; narrow widths still give 1.
int NWCliAgentTiles::columnsFor(int width) {
    return std::max(1, (width + kGap) / (kMinColumn + kGap));
}

// Rows are rounded up. A width of 330 gives 3 columns, so 5 tiles need (5 + 2) / 3 = 2 rows and 2
// * 78 + 8 = 164 in height.
int NWCliAgentTiles::heightForWidth(int width) const {
    const int columns = std::min<int>(columnsFor(width), int(m_tiles.size()));
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    return rows * kTileHeight + (rows - 1) * kGap;
}

// Five columns at their least width: 5 * 104 + 4 * 8 = 552, which puts the tiles in one row of 78.
QSize NWCliAgentTiles::sizeHint() const {
    const int w = 5 * kMinColumn + 4 * kGap;
    return QSize(w, heightForWidth(w));
}

QSize NWCliAgentTiles::minimumSizeHint() const {
    return QSize(kMinColumn, kTileHeight);
}

void NWCliAgentTiles::resizeEvent(QResizeEvent*) {
    place();
}

void NWCliAgentTiles::place() {
    // The column count is not capped by the number of tiles. At a width of 700 there are 6 columns
    // of 110, and the sixth stays empty.
    const int columns = columnsFor(width());
    const int w = (width() - (columns - 1) * kGap) / columns;
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const int row = int(i) / columns;
        const int column = int(i) % columns;
        m_tiles[i]->setGeometry(column * (w + kGap), row * (kTileHeight + kGap), w, kTileHeight);
    }
}

}  // namespace varnu
