#include <gtest/gtest.h>

#include <cmath>

#include "zol.hpp"

// The tables are protected members: a derived speaker reaches them, as hosts may.
class TableSpeaker : public zolSpeaker {
public:
    using zolSpeaker::createTables;
    using zolSpeaker::findBestNoteIndex;
    using zolSpeaker::noteIndexTable;
    using zolSpeaker::periodTable;
    using zolSpeaker::stepTable;
};

TEST(PeriodTables, NearestNotes) {
    TableSpeaker speaker;
    speaker.createTables(44100);
    struct Case { unsigned int period; unsigned int note; };
    const Case cases[] = {{428, 24}, {856, 12}, {1712, 0}, {1, 83}, {13, 83}, {14, 82}, {1664, 0}, {21, 75}, {0, 83}};
    for (const Case& c : cases) EXPECT_EQ(c.note, speaker.noteIndexTable[c.period]) << c.period;
    EXPECT_EQ(0u, speaker.findBestNoteIndex(5000));
    EXPECT_EQ(83u, speaker.findBestNoteIndex(0));
}

TEST(PeriodTables, TiesGoToTheLowerNote) {
    TableSpeaker speaker;
    int ties = 0;
    for (unsigned int p = 1; p <= 1712; ++p) {
        unsigned int best = 0xFFFFFFFFu;
        int bestCount = 0;
        for (unsigned int i = 0; i < 84; ++i) {
            const unsigned int note = TableSpeaker::periodTable[0][i];
            const unsigned int d = note > p ? note - p : p - note;
            if (d < best) {
                best = d;
                bestCount = 1;
            } else if (d == best) {
                ++bestCount;
            }
        }
        if (best != 0 && bestCount > 1) ++ties;
    }
    EXPECT_EQ(48, ties);
}

TEST(PeriodTables, StepsAtTheOutputRate) {
    TableSpeaker speaker;
    speaker.createTables(44100);
    struct Case { unsigned int period; unsigned int step; };
    const Case cases[] = {{428, 776}, {856, 388}, {214, 1553}, {1712, 194}, {1, 332467}, {0, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.step, speaker.stepTable[c.period]) << c.period;
    speaker.createTables(22050);
    EXPECT_EQ(1553u, speaker.stepTable[428]);
}

TEST(PeriodTables, FinetuneRowsFollowTheSemitoneScale) {
    EXPECT_EQ(1699, TableSpeaker::periodTable[1][0]);
    EXPECT_EQ(1627, TableSpeaker::periodTable[7][0]);
    EXPECT_EQ(1813, TableSpeaker::periodTable[8][0]);
    EXPECT_EQ(1724, TableSpeaker::periodTable[15][0]);
    // ProTracker's own periods in its three octaves (entries 12..47), which round to nearest
    // from a slightly different clock, so they lie up to 2 above the rounded-down scale.
    EXPECT_EQ(850, TableSpeaker::periodTable[1][12]);
    EXPECT_EQ(907, TableSpeaker::periodTable[8][12]);
    EXPECT_EQ(494, TableSpeaker::periodTable[12][22]);
    EXPECT_EQ(108, TableSpeaker::periodTable[7][47]);
    EXPECT_EQ(114, TableSpeaker::periodTable[15][47]);
    for (int row = 0; row < 16; ++row) {
        const int finetune = row < 8 ? row : row - 16;
        for (int i = 0; i < 84; ++i) {
            const double ideal = TableSpeaker::periodTable[0][i] * std::pow(2.0, -finetune / 96.0);
            const double allowed = i >= 12 && i < 48 ? 2.0 : 1.0;
            EXPECT_NEAR(ideal, TableSpeaker::periodTable[row][i], allowed) << row << "," << i;
            if (i > 0) {
                EXPECT_LT(TableSpeaker::periodTable[row][i], TableSpeaker::periodTable[row][i - 1]);
            }
        }
    }
}
