#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

#include "wire/WireWorkspaces.h"

namespace varnu {

class AgentMark;

// The chooser of the coding agent: one tile per agent with its logo and identifier, in as
// many columns of at least 104 points as the width allows. The chosen agent's tile is
// highlighted; agents the host is known to lack are dimmed, marked "not found" and cannot
// be clicked. The view keeps no state: the caller hands it the selection and the test for
// missing agents, and hears every click.
class NWCliAgentTiles final : public QWidget {
    Q_OBJECT
public:
    using Unavailable = std::function<bool(CLIAgent)>;
    using OnSelect = std::function<void(CLIAgent)>;

    NWCliAgentTiles(OnSelect onSelect, QWidget* parent = nullptr);

    void setState(CLIAgent selection, const Unavailable& unavailable, bool enabled);
    // The tile of `agent` (tests and screenshots).
    QAbstractButton* tile(CLIAgent agent) const;

    static constexpr CLIAgent kAgents[] = {CLIAgent::claudeCode, CLIAgent::codex, CLIAgent::cursor,
                                           CLIAgent::gemini, CLIAgent::opencode};
    static constexpr int kMinColumn = 104;
    static constexpr int kGap = 8;
    static constexpr int kTileHeight = 78;
    // How many tiles stand side by side in `width`.
    static int columnsFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    std::vector<QAbstractButton*> m_tiles;
};

}  // namespace varnu
