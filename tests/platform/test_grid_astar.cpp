#include "platform/core/grid_astar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/seeded_random.h"

namespace brevanox {

void PrintTo(const GridCell& cell, std::ostream* out) { *out << "(" << cell.x << "," << cell.y << ")"; }

namespace {

// Rows of '#' (solid) and '.' (free).
grid_astar grid_from(const std::vector<std::string>& rows) {
  grid_astar grid(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 20, 50, 50);
  for (int y = 0; y < grid.rows(); ++y) {
    for (int x = 0; x < grid.columns(); ++x) grid.set_solid(x, y, rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#');
  }
  return grid;
}

// Length in cells of a shortest path, 0 when there is none.
int bfs_cells(const grid_astar& grid, GridCell from, GridCell to) {
  if (grid.is_solid(from) || grid.is_solid(to)) return 0;
  std::vector<int> distance(static_cast<std::size_t>(grid.columns() * grid.rows()), -1);
  const auto at = [&](GridCell c) -> int& { return distance[static_cast<std::size_t>(c.y * grid.columns() + c.x)]; };
  std::deque<GridCell> queue{from};
  at(from) = 1;
  while (!queue.empty()) {
    const GridCell c = queue.front();
    queue.pop_front();
    if (c == to) return at(c);
    for (const GridCell n : {GridCell{c.x + 1, c.y}, GridCell{c.x, c.y + 1}, GridCell{c.x - 1, c.y}, GridCell{c.x, c.y - 1}}) {
      if (grid.is_solid(n) || at(n) != -1) continue;
      at(n) = at(c) + 1;
      queue.push_back(n);
    }
  }
  return 0;
}

void expect_valid_path(const grid_astar& grid, const std::vector<GridCell>& path, GridCell from, GridCell to) {
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), from);
  EXPECT_EQ(path.back(), to);
  for (std::size_t i = 0; i < path.size(); ++i) {
    EXPECT_FALSE(grid.is_solid(path[i])) << i;
    if (i > 0) {
      EXPECT_EQ(std::abs(path[i].x - path[i - 1].x) + std::abs(path[i].y - path[i - 1].y), 1) << i;
    }
  }
}

TEST(GridAstar, FindsShortestPathsLikeBreadthFirstSearchOnRandomGrids) {
  seeded_random random(2024);
  int found = 0;
  int none = 0;
  for (int round = 0; round < 60; ++round) {
    const int columns = static_cast<int>(random.range(1, 30));
    const int rows = static_cast<int>(random.range(1, 30));
    const std::int64_t percent_solid = random.range(0, 45);
    grid_astar grid(columns, rows, 20, 50, 50);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) grid.set_solid(x, y, random.range(0, 99) < percent_solid);
    }
    for (int query = 0; query < 15; ++query) {
      const GridCell from{static_cast<int>(random.range(0, columns - 1)), static_cast<int>(random.range(0, rows - 1))};
      const GridCell to{static_cast<int>(random.range(0, columns - 1)), static_cast<int>(random.range(0, rows - 1))};
      const auto path = grid.find_path(from, to);
      const int expected = bfs_cells(grid, from, to);
      ASSERT_EQ(static_cast<int>(path.size()), expected) << "round " << round << " query " << query;
      if (expected == 0) {
        ++none;
        continue;
      }
      ++found;
      expect_valid_path(grid, path, from, to);
      // Reused buffers change nothing; a fresh copy of the grid agrees.
      EXPECT_EQ(grid.find_path(from, to), path);
      grid_astar copy = grid;
      EXPECT_EQ(copy.find_path(from, to), path);
    }
  }
  EXPECT_GT(found, 300);
  EXPECT_GT(none, 50);
}

TEST(GridAstar, EqualPathsAreDecidedByTheDocumentedOrder) {
  // On an open grid the lower cell index wins: toward the top row first.
  grid_astar open(3, 3, 20, 50, 50);
  EXPECT_EQ(open.find_path({0, 0}, {2, 2}), (std::vector<GridCell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
  EXPECT_EQ(open.find_path({2, 2}, {0, 0}), (std::vector<GridCell>{{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));

  grid_astar maze = grid_from({
      "...#...",
      "##.#.#.",
      ".......",
      ".###.#.",
      "...#...",
  });
  EXPECT_EQ(maze.find_path({0, 0}, {6, 4}),
            (std::vector<GridCell>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {6, 3}, {6, 4}}));
  EXPECT_EQ(maze.find_path({0, 4}, {6, 0}),
            (std::vector<GridCell>{{0, 4}, {0, 3}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 1}, {4, 0}, {5, 0}, {6, 0}}));
}

TEST(GridAstar, EndsThatCannotBeReachedGiveNoPath) {
  grid_astar grid = grid_from({
      "..#..",
      "..#..",
      "..#..",
  });
  EXPECT_EQ(grid.find_path({1, 1}, {1, 1}), (std::vector<GridCell>{{1, 1}}));
  EXPECT_TRUE(grid.find_path({0, 0}, {4, 0}).empty());   // walled off
  EXPECT_TRUE(grid.find_path({0, 0}, {2, 0}).empty());   // solid end
  EXPECT_TRUE(grid.find_path({2, 1}, {2, 1}).empty());   // solid start, even to itself
  EXPECT_TRUE(grid.find_path({-1, 0}, {1, 0}).empty());  // outside
  EXPECT_TRUE(grid.find_path({0, 0}, {5, 0}).empty());
  EXPECT_TRUE(grid.is_solid(5, 0));
  grid.set_solid(9, 9, false);  // outside: ignored
  // Freeing a cell again opens the way.
  grid.set_solid(2, 2, false);
  EXPECT_EQ(grid.find_path({0, 0}, {4, 0}).size(), 9u);
  grid.clear_solid();
  EXPECT_EQ(grid.find_path({0, 0}, {4, 0}).size(), 5u);

  for (const grid_astar& empty : {grid_astar(), grid_astar(0, 5, 20, 0, 0), grid_astar(5, 5, 0, 0, 0),
                                   grid_astar(5000, 5000, 20, 0, 0), grid_astar(10, 1, 1 << 28, 0, 0)}) {
    EXPECT_EQ(empty.columns(), 0);
    EXPECT_TRUE(empty.is_solid(0, 0));
    EXPECT_EQ(empty.nearest_cell(123, 456), (GridCell{0, 0}));
  }
}

TEST(GridAstar, ConvertsBetweenFieldPointsAndCells) {
  // The battle's grid for a 3000 x 1500 field: cells of 20 from (50, 50).
  grid_astar grid(146, 71, 20, 50, 50);
  EXPECT_EQ(grid.cell_position({0, 0}), (GridPoint{50, 50}));
  EXPECT_EQ(grid.cell_position({145, 70}), (GridPoint{2950, 1450}));
  const struct {
    std::int64_t x, y;
    GridCell cell;
  } nearest[] = {
      {50, 50, {0, 0}},     {59, 69, {0, 1}},      {60, 60, {1, 1}},  // halves away from zero
      {39, 40, {0, 0}},     {-1000, 70, {0, 1}},   {2960, 1460, {146 - 1, 71 - 1}},
      {1000000000000, -1000000000000, {145, 0}},  {529, 531, {24, 24}},
  };
  for (const auto& c : nearest) EXPECT_EQ(grid.nearest_cell(c.x, c.y), c.cell) << c.x << "," << c.y;

  const GridSpan span = grid.cells_within(61, 10, 110, 90);  // positions 70..110 and 50..90
  EXPECT_EQ(span.first_x, 1);
  EXPECT_EQ(span.last_x, 3);
  EXPECT_EQ(span.first_y, 0);
  EXPECT_EQ(span.last_y, 2);
  EXPECT_FALSE(span.empty());
  EXPECT_TRUE(grid.cells_within(51, 0, 69, 3000).empty());     // between two columns
  EXPECT_TRUE(grid.cells_within(-500, 0, 49, 3000).empty());   // left of the region
  EXPECT_TRUE(grid.cells_within(2951, 0, 9000, 3000).empty());  // right of it
  const GridSpan all = grid.cells_within(-9000, -9000, 9000, 9000);
  EXPECT_EQ(all.first_x, 0);
  EXPECT_EQ(all.last_x, 145);
  EXPECT_EQ(all.last_y, 70);

  EXPECT_EQ(grid.find_path({0, 0}, {145, 70}).size(), 145u + 70u + 1u);
}

}  // namespace
}  // namespace brevanox
