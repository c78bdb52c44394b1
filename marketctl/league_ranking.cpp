/*
 * Merges the boards' verdicts into one league-wide order, then cuts from it what a single board is
 * sent. league_standing_rank has to run first: league_standing_for copies ranks and counts out of
 * the standing and computes neither. The league name, day, sequence and date pass through from
 * whoever filled the standing.
 */
#include "marketctl/league_ranking.h"

#include <algorithm>
#include <cstring>

namespace {

// Zeroes the whole field first, so the text is terminated and no old bytes follow it; longer text
// is cut to size - 1. The size must be at least 1, and the two buffers must not overlap, since the
// source would be wiped before it is read.
void copy_field(char *to, const char *from, size_t size) {
    memset(to, 0, size);
    size_t length = strnlen(from, size - 1);
    memcpy(to, from, length);
}

}   // namespace

void league_standing_rank(const std::vector<BoardVerdict> &verdicts,
                          const std::vector<std::vector<int32_t>> &worths,
                          LeagueStanding *standing) {
    standing->places.clear();
    standing->unverified.clear();
    standing->boards.clear();
    for (size_t b = 0; b < verdicts.size(); b++) {
        const BoardVerdict &verdict = verdicts[b];
        BoardStanding board;
        copy_field(board.tag, verdict.tag, sizeof board.tag);
        board.season = verdict.season;
        board.day = verdict.day;
        board.verified = board.unverified = 0;
        board.problem = verdict.problem;
        for (size_t p = 0; p < verdict.players.size(); p++) {
            const VerifiedPlayer &player = verdict.players[p];
            if (player.verified) {
                RankingPlace place;
                // A placeholder: the rank is known only after the sort over all boards.
                place.rank = 0;
                copy_field(place.tag, verdict.tag, sizeof place.tag);
                memcpy(place.name, player.record.name, NAME_SIZE);
                place.net_worth = worths[b][p];
                standing->places.push_back(place);
                board.verified++;
            } else {
                RankingUnverified apart;
                copy_field(apart.tag, verdict.tag, sizeof apart.tag);
                memcpy(apart.name, player.record.name, NAME_SIZE);
                apart.serial = player.failed_serial;
                copy_field(apart.reason, player.reason.c_str(), sizeof apart.reason);
                standing->unverified.push_back(apart);
                board.unverified++;
            }
        }
        standing->boards.push_back(board);
    }
    // Offered in roster then record order: a stable sort keeps that order among equals.
    std::stable_sort(standing->places.begin(), standing->places.end(),
                     [](const RankingPlace &a, const RankingPlace &b) {
                         // Strictly greater, as the sort requires: two worths of 7000 compare
                         // false both ways and so count as equal.
                         return a.net_worth > b.net_worth;
                     });
    // Ranks are positions, so equal worths still get different ranks, such as 2 and 3.
    for (size_t i = 0; i < standing->places.size(); i++)
        standing->places[i].rank = (int32_t)(i + 1);
}

void league_standing_for(const LeagueStanding &standing, const char *tag, LeagueRanking *ranking) {
    copy_field(ranking->league, standing.league, sizeof ranking->league);
    copy_field(ranking->tag, tag, sizeof ranking->tag);
    ranking->season = standing.season;
    ranking->day = standing.day;
    ranking->sequence = standing.sequence;
    memcpy(ranking->date, standing.date, DATE_SIZE);
    ranking->made = standing.made;
    ranking->verified_count = (int32_t)standing.places.size();
    ranking->unverified_count = (int32_t)standing.unverified.size();
    size_t top = std::min(standing.places.size(), (size_t)LEAGUE_RANKING_TOP);
    ranking->top.assign(standing.places.begin(), standing.places.begin() + (long)top);
    ranking->board_players.clear();
    ranking->board_unverified.clear();
    // Walked in rank order, so the board's players come out best first with their league-wide
    // ranks.
    for (const RankingPlace &place : standing.places)
        if (strcmp(place.tag, tag) == 0)
            ranking->board_players.push_back(place);
    for (const RankingUnverified &apart : standing.unverified)
        if (strcmp(apart.tag, tag) == 0)
            ranking->board_unverified.push_back(apart);
}
