// Drawing read back from the virtual display: each test opens a 200 x 200 window,
// clears it white and checks the pixels a shape or a text must (and must not) set.
#include "tests/plugin_window/display_fixture.h"

namespace {

// Colours are compared as 0xRRGGBB numbers, so kRed has its set byte at the top and kBlue at the
// bottom.
constexpr uint32_t kWhite = 0xffffff, kRed = 0xff0000, kBlue = 0x0000ff, kBlack = 0, kYellow = 0xffff00;

class PixelTest : public DisplayTest {
 protected:
  // The order matters: the handle is copied from vexaWinState only after "create" has succeeded,
  // and the window is cleared before it is read. The last assertion proves the clearing worked, so
  // a white pixel in a later test means "not drawn on". A fatal failure here makes googletest skip
  // the test body.
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(run_win({"win", "create", "-w", "200", "-h", "200"}).status, 0);
    hwnd = vexaWinState.hwnd;
    run_win({"win", "cls", "white"});
    ASSERT_EQ(pixel(hwnd, 100, 100), kWhite);
  }
  uint32_t at(int x, int y) { return pixel(hwnd, x, y); }
  uint64_t hwnd = 0;
};

TEST_F(PixelTest, FilledRectUsesTheOutlineColourAndExcludesRightAndBottom) {
  // The first round passes "-fill" alone, the second adds "blue". Both expect red, so a
  // square-cornered rectangle takes its interior from the outline colour whatever the fill word
  // says.
  for (const char *fill_word : {"", "blue"}) {
    run_win({"win", "cls", "white"});
    std::vector<std::string> words = {"win", "rect", "10", "10", "50", "20", "red", "1", "-fill"};
    if (*fill_word) words.push_back(fill_word);
    run_win(words);
    EXPECT_EQ(at(10, 10), kRed) << fill_word;
    // The rectangle starts at (10, 10) and measures 50 x 20, so its last pixel is (10 + 50 - 1, 10
    // + 20 - 1) = (59, 29). Column 60 and row 30 are already outside.
    EXPECT_EQ(at(59, 29), kRed) << fill_word;
    EXPECT_EQ(at(60, 30), kWhite) << fill_word;
    EXPECT_EQ(at(60, 20), kWhite) << fill_word;
    EXPECT_EQ(at(30, 30), kWhite) << fill_word;
  }
}

TEST_F(PixelTest, RoundRectIsFilledWithTheFillColourInsideARedOutline) {
  run_win({"win", "rect", "10", "10", "60", "40", "red", "1", "-fill", "blue", "-round"});
  EXPECT_EQ(at(40, 30), kBlue);
  EXPECT_EQ(at(40, 10), kRed);   // top edge
  EXPECT_EQ(at(10, 30), kRed);   // left edge
  EXPECT_EQ(at(10, 10), kWhite);  // cut away by the corner
  EXPECT_EQ(at(80, 60), kWhite);
  // Without "-fill" the interior is still painted, black by default.
  run_win({"win", "rect", "100", "100", "60", "40", "red", "1", "-round", "6"});
  EXPECT_EQ(at(130, 120), kBlack);
}

TEST_F(PixelTest, OutlineRectIsFourLines) {
  // The lines lie at 20 and at 20 + 30 = 50 in both directions. The far edges are therefore drawn
  // here, while a filled rectangle stops one pixel short of them.
  run_win({"win", "rect", "20", "20", "30", "30", "red"});
  EXPECT_EQ(at(35, 20), kRed);
  EXPECT_EQ(at(20, 35), kRed);
  EXPECT_EQ(at(35, 50), kRed);
  EXPECT_EQ(at(50, 35), kRed);
  EXPECT_EQ(at(35, 35), kWhite);
}

TEST_F(PixelTest, CircleFilledWithItsOwnColourIsARoundDot) {
  // The 10 is a diameter, so the radius is 5. (53, 50) is 3 from the centre and inside, (57, 50)
  // is 7 away. (54, 54) would lie within a 10-pixel square but is about 5.7 from the centre, so it
  // tells a disc from a square.
  run_win({"win", "circle", "50", "50", "red", "10", "-fill"});
  EXPECT_EQ(at(50, 50), kRed);
  EXPECT_EQ(at(53, 50), kRed);
  EXPECT_EQ(at(50, 47), kRed);
  EXPECT_EQ(at(57, 50), kWhite);
  EXPECT_EQ(at(54, 54), kWhite);  // round, not square
}

TEST_F(PixelTest, CircleWithAnotherFillIsARingAroundADisc) {
  run_win({"win", "circle", "100", "100", "red", "30", "-fill", "blue"});
  EXPECT_EQ(at(100, 100), kBlue);
  // With diameter 30 the ring runs 15 pixels from the centre: 100 - 15 = 85 is red, and 80 is 20
  // away and untouched.
  EXPECT_EQ(at(85, 100), kRed);
  EXPECT_EQ(at(80, 100), kWhite);
  // Unfilled: only the ring.
  run_win({"win", "circle", "150", "50", "red", "20"});
  EXPECT_EQ(at(150, 50), kWhite);
  // The 25 x 25 area starting at (138, 38) is centred on (150, 50) and holds the whole ring of
  // radius 10. Only a lower bound is checked, so the exact rasterisation of the curve is left
  // open.
  EXPECT_GT(count_colour(hwnd, 138, 38, 25, 25, kRed), 20);
  // "-fill" in the diameter's place gives the smallest dot.
  run_win({"win", "cls", "white"});
  run_win({"win", "circle", "50", "50", "red", "-fill"});
  EXPECT_GT(count_colour(hwnd, 45, 45, 10, 10, kRed), 0);
  EXPECT_LE(count_colour(hwnd, 45, 45, 10, 10, kRed), 6);
}

TEST_F(PixelTest, DottedLineLeavesItsGapsUnchanged) {
  run_win({"win", "line", "0", "5", "100", "5", "red", "1", "-dot"});
  // One row of 100 pixels is counted. Since red and white must add up to 100, a gap painted in a
  // third colour would fail even if both counts were large enough.
  int red = count_colour(hwnd, 0, 5, 100, 1, kRed);
  int white = count_colour(hwnd, 0, 5, 100, 1, kWhite);
  EXPECT_GT(red, 20);
  EXPECT_GT(white, 20);
  EXPECT_EQ(red + white, 100);
  // A solid thin line leaves out its last point.
  run_win({"win", "line", "0", "20", "100", "20", "red"});
  // The area is 101 pixels wide, x = 0 to 100, so that a red end point at x = 100 would be counted
  // and make 101.
  EXPECT_EQ(count_colour(hwnd, 0, 20, 101, 1, kRed), 100);
}

TEST_F(PixelTest, WideLineIsWide) {
  // A width of 6 centred on y = 100 reaches about 3 rows to either side: rows 98 and 102 are
  // inside, row 106 is well clear.
  run_win({"win", "line", "20", "100", "120", "100", "blue", "6"});
  EXPECT_EQ(at(70, 98), kBlue);
  EXPECT_EQ(at(70, 102), kBlue);
  EXPECT_EQ(at(70, 106), kWhite);
}

TEST_F(PixelTest, PsetClampsToOne) {
  run_win({"win", "pset", "0", "0"});
  EXPECT_EQ(at(1, 1), 0xa9a9a9u);  // the text colour
  EXPECT_EQ(at(0, 0), kWhite);
  run_win({"win", "pset", "30", "40", "red"});
  EXPECT_EQ(at(30, 40), kRed);
}

TEST_F(PixelTest, EllipseIsAlwaysFilled) {
  run_win({"win", "ellipse", "20", "20", "60", "40", "red"});
  // The box starts at (20, 20) and is 60 x 40, so its centre is (50, 40) and the leftmost point of
  // the outline is (20, 40).
  EXPECT_EQ(at(50, 40), kBlue);  // default fill
  EXPECT_EQ(at(20, 40), kRed);
  run_win({"win", "ellipse", "100", "100", "60", "40", "red", "1", "-fill", "yellow"});
  EXPECT_EQ(at(130, 120), kYellow);
}

TEST_F(PixelTest, ParaGoesThroughItsFourCorners) {
  run_win({"win", "para", "50", "10", "40", "20"});
  // (50, 10) - (50, 50) - (30, 50) - (30, 10)
  EXPECT_EQ(at(50, 30), kBlack);
  // The four black checks are the midpoints of the four sides, and (40, 30) is the centre, which
  // must stay unpainted. No colour is given, so black is the default.
  EXPECT_EQ(at(40, 50), kBlack);
  EXPECT_EQ(at(30, 30), kBlack);
  EXPECT_EQ(at(40, 10), kBlack);
  EXPECT_EQ(at(40, 30), kWhite);
}

TEST_F(PixelTest, TextDrawsInsideItsCellBox) {
  // The first colour is the glyphs' and the second the background's. The cell box is thus mostly
  // blue with some yellow, and anything still white was not touched.
  run_win({"win", "textcolor", "yellow", "blue"});
  run_win({"win", "puts", "AB"});
  // Two cells of 10 x 18 at cell (0, 0); the box is the font's line, 20 high.
  EXPECT_GT(count_colour(hwnd, 0, 0, 20, 20, kYellow), 10);
  EXPECT_GT(count_colour(hwnd, 0, 0, 20, 20, kBlue), 100);
  // A count equal to width times height means that no pixel in the area changed. These areas begin
  // at 21, just past the 20 x 20 box, to catch text that spills to the right or downwards.
  EXPECT_EQ(count_colour(hwnd, 21, 0, 100, 60, kWhite), 100 * 60);
  EXPECT_EQ(count_colour(hwnd, 0, 21, 100, 40, kWhite), 100 * 40);
  // gotoxy 3 2 puts the next text at pixel (20, 18).
  run_win({"win", "gotoxy", "3", "2"});
  run_win({"win", "puts", "C"});
  // gotoxy counts from 1, so column 3 is (3 - 1) * 10 = 20 and row 2 is (2 - 1) * 18 = 18.
  EXPECT_GT(count_colour(hwnd, 20, 18, 10, 20, kBlue), 20);
  EXPECT_EQ(count_colour(hwnd, 31, 18, 60, 20, kWhite), 60 * 20);
}

TEST_F(PixelTest, SizedTextUsesPixelPositionsAndRestoresTheSize) {
  run_win({"win", "textcolor", "yellow", "blue"});
  run_win({"win", "gotoxy", "6", "6"});  // cell (5, 5): pixel (50, 90) when converted
  run_win({"win", "puts", "X", "-size", "30"});
  // With "-size" the stored position (5, 5) is used as pixels. The next check covers x 40..99 and
  // y 80..139 around (50, 90), where the text would land if the position were still multiplied by
  // the cell size.
  EXPECT_GT(count_colour(hwnd, 5, 5, 20, 30, kBlue), 50);
  EXPECT_EQ(count_colour(hwnd, 40, 80, 60, 60, kWhite), 3600);
  // The size given with puts holds for that one call, so the state must show the default of 20
  // again.
  EXPECT_EQ(vexaWinState.font_size, 20);
}

TEST_F(PixelTest, BoxDrawsLineCharactersInCells) {
  // The words are column, row, width and height in cells, counted from 1. Column 2 with width 4
  // covers 0-based cells 1..4, which are 40 pixels, and three rows of 18 make 54.
  run_win({"win", "box", "2", "2", "4", "3", "red", "blue", "-single"});
  // Cells (1..4, 1..3): pixels 10..49 x 18..71.
  EXPECT_GT(count_colour(hwnd, 10, 18, 40, 54, kRed), 40);
  EXPECT_GT(count_colour(hwnd, 10, 18, 40, 54, kBlue), 200);
  EXPECT_EQ(count_colour(hwnd, 0, 0, 200, 17, kWhite), 200 * 17);
  EXPECT_EQ(count_colour(hwnd, 52, 0, 100, 100, kWhite), 100 * 100);
  // "-nofill" leaves the interior as it was.
  run_win({"win", "cls", "white"});
  run_win({"win", "box", "2", "2", "5", "3", "red", "blue", "-nofill"});
  // The box covers cells 1..5 x 1..3, so its interior is cells 2..4 of row 2: pixels 20..49 x
  // 36..53. The checked area lies 2 pixels inside that on every side.
  EXPECT_EQ(count_colour(hwnd, 22, 38, 26, 14, kWhite), 26 * 14);
}

TEST_F(PixelTest, RotatedAndFacedTextDraws) {
  run_win({"win", "setpos", "61", "151"});  // pixel (60, 150)
  run_win({"win", "textcolor", "yellow", "blue"});
  run_win({"win", "font", "-name", "DejaVu Serif", "-bold", "-underline"});
  // The angle is in tenths of a degree, so 900 is a quarter turn.
  win_call call = run_win({"win", "puts", "Hi", "-rot", "900"});
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(call.output, "");
  // Turned a quarter to the left: the text runs upwards from (60, 150).
  EXPECT_GT(count_colour(hwnd, 60, 100, 30, 50, kBlue), 500);
  EXPECT_EQ(count_colour(hwnd, 95, 100, 100, 100, kWhite), 100 * 100);
  EXPECT_EQ(count_colour(hwnd, 60, 151, 100, 49, kWhite), 100 * 49);
}

// Adds no SetUp of its own, so no window exists when these tests draw.
class ScreenDrawingTest : public DisplayTest {};

TEST_F(ScreenDrawingTest, WithoutAWindowShapesGoToTheScreenAndTextNowhere) {
  run_win({"win", "rect", "5", "5", "10", "10", "red", "1", "-fill"});
  // Handle 0 makes pixel() and count_colour() read the screen itself instead of a window.
  EXPECT_EQ(pixel(0, 8, 8), kRed);
  run_win({"win", "textcolor", "yellow", "blue"});
  run_win({"win", "puts", "XYZ"});
  EXPECT_EQ(count_colour(0, 20, 0, 40, 20, kBlue), 0);
  run_win({"win", "cls", "red"});
  // Clearing, like text, has no effect on the screen when there is no window. Only shapes reach
  // it.
  EXPECT_NE(pixel(0, 500, 500), kRed);
}

}  // namespace
