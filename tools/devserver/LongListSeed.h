#pragma once

#include <QDateTime>
#include <vector>

#include "wire/WireNews.h"

namespace varnu::dev {

class DevServer;

// Long lists for trying the painted lists by hand and for their benches: that many members
// of the demo organisation, news items, conversations shared with the demo user, people
// mapped on the demo host, invite codes the demo user issued (each with a note of about
// 2,000 characters) and feedback the demo user sent, on top of the demo seed (zero adds none).
struct LongLists {
    int members = 0;
    int news = 0;
    int shared = 0;
    int hostPeople = 0;
    int inviteCodes = 0;
    int feedback = 0;
};

void seedLongLists(DevServer& server, const LongLists& sizes);

// `count` news items as the seed adds them, published a day apart before `now`: a line to a
// paragraph each, with emphasis, code and a link, every body its own.
std::vector<NewsItem> seededNews(int count, const QDateTime& now);

// Adds `count` conversations shared with the demo user, every third one still pending.
void seedSharedWithMe(DevServer& server, int count);

}  // namespace varnu::dev
