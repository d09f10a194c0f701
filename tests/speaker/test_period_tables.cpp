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
    speaker.createTables(44100);
    // Every period halfway between two neighbouring notes of row 0 (the 48 pairs whose periods
    // differ by an even number), with the index of the lower note of the two.
    struct Case { unsigned int period; unsigned int note; };
    const Case ties[] = {
        {1664, 0}, {1319, 4}, {1245, 5}, {1175, 6}, {1109, 7}, {1047, 8}, {989, 9}, {934, 10},
        {832, 12}, {785, 13}, {741, 14}, {699, 15}, {659, 16}, {622, 17}, {587, 18}, {554, 19},
        {523, 20}, {494, 21}, {416, 24}, {311, 29}, {277, 31}, {247, 33}, {233, 34}, {220, 35},
        {208, 36}, {196, 37}, {185, 38}, {175, 39}, {165, 40}, {147, 42}, {139, 43}, {131, 44},
        {110, 47}, {104, 48}, {98, 49}, {78, 53}, {69, 55}, {62, 57}, {55, 59}, {46, 62},
        {41, 64}, {36, 66}, {34, 67}, {32, 68}, {29, 70}, {27, 71}, {24, 73}, {21, 75},
    };
    for (const Case& c : ties) {
        EXPECT_EQ(c.note, speaker.findBestNoteIndex(c.period)) << c.period;
        EXPECT_EQ(c.note, speaker.noteIndexTable[c.period]) << c.period;
    }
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
