#pragma once

#include "features/hosts/ui/HostPageContext.h"

class QWidget;

namespace varnu {

// The sections of a host's page below its header, each built fresh from the store whenever
// the page is rebuilt. A section that shows nothing answers null.
namespace HostDetailSections {
QWidget* actions(const HostPageContext& c);
QWidget* agent(const HostPageContext& c);
QWidget* codingAgents(const HostPageContext& c);
QWidget* browseRoots(const HostPageContext& c);
QWidget* orphanSessions(const HostPageContext& c);
QWidget* provenance(const HostPageContext& c);
QWidget* dangerZone(const HostPageContext& c);
}  // namespace HostDetailSections

}  // namespace varnu
