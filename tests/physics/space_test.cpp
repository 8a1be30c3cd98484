// The box's point test and the brute-force space's storage, selection and item ownership.
// Relies on particles as the positioned objects.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "physics/aabb.h"
#include "physics/basic_space.h"
#include "physics/particle.h"

namespace pp = physkit::physics;

namespace {

// Fills all four fields so that centre, extent, min and max agree.
physkit::AABB box(glm::vec3 center, glm::vec3 extent) {
  physkit::AABB b;
  b.center = center;
  b.extent = extent;
  b.min = center - extent;
  b.max = center + extent;
  return b;
}

// Counts destructions through a shared counter, so a test can tell whether a space deleted its
// items. The override requires a virtual destructor in Particle.
struct CountedParticle : pp::Particle {
  explicit CountedParticle(int* deaths) : deaths(deaths) {}
  ~CountedParticle() override { ++*deaths; }
  int* deaths;
};

}  // namespace

// The box runs from 0 to 1000 on each axis, and both bounds are inclusive. A NaN coordinate passes
// its own axis test, so a point fails only when some non-NaN coordinate lies outside, as with y -1
// in the last case. A default AABB is the unit box from 0 to 1 with centre and extent 0.5.
TEST(AabbTest, ContainsIsInclusiveAndLetsNaNThrough) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::vec3 p;
    bool inside;
  };
  const Case cases[] = {
      {{0, 0, 0}, true},       {{1000, 1000, 1000}, true}, {{0, 500, 1000}, true},
      {{500, 500, 500}, true}, {{-0.001f, 5, 5}, false},   {{5, 1000.1f, 5}, false},
      {{5, 5, -1}, false},     {{nan, 5, 5}, true},        {{nan, nan, nan}, true},
      {{nan, -1, 5}, false},
  };
  physkit::AABB b = box(glm::vec3(500), glm::vec3(500));
  for (const Case& c : cases) {
    EXPECT_EQ(b.contains(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
  physkit::AABB unit;
  EXPECT_TRUE(unit.contains(glm::vec3(1, 0, 0.5f)));
  EXPECT_FALSE(unit.contains(glm::vec3(1.5f, 0, 0)));
  EXPECT_EQ(unit.center, glm::vec3(0.5f));
  EXPECT_EQ(unit.extent, glm::vec3(0.5f));
}

TEST(BasicSpaceTest, SelectClearAndItemsSurviveWithoutOwnership) {
  int deaths = 0;
  std::vector<pp::Particle*> made;
  {
    pp::BasicSpace space;
    // out starts non-empty to show that select clears it before filling it.
    std::vector<pp::Spatial*> out = {nullptr};
    space.select(physkit::AABB(), out);
    EXPECT_TRUE(out.empty());

    const glm::vec3 at[] = {{0.5f, 0.5f, 0.5f}, {2, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}};
    space.reserve(8);
    for (const glm::vec3& p : at) {
      made.push_back(new CountedParticle(&deaths));
      made.back()->setPosition(p);
      space.insert(made.back());
    }
    space.insert(made[0]);  // duplicates are kept
    EXPECT_EQ(space.items.size(), 5u);

    // The default unit box selects in insertion order: the first (0.5, 0.5, 0.5), (1, 1, 1) on its
    // corner, the second (0.5, 0.5, 0.5), and the repeated made[0]. (2, 0, 0) lies outside.
    space.select(physkit::AABB(), out);
    EXPECT_EQ(out, (std::vector<pp::Spatial*>{made[0], made[2], made[3], made[0]}));
    space.select(box(glm::vec3(2, 0, 0), glm::vec3(0.1f)), out);
    EXPECT_EQ(out, (std::vector<pp::Spatial*>{made[1]}));

    // clear drops the stored pointers without deleting them, and the space can take inserts again.
    space.clear();
    space.select(physkit::AABB(), out);
    EXPECT_TRUE(out.empty());
    space.insert(made[1]);
  }
  // Without ownsItems, neither clear nor the destructor deleted anything. made[0] was stored
  // twice, but the test deletes each of the four particles once.
  EXPECT_EQ(deaths, 0);
  for (pp::Particle* p : made) delete p;
  EXPECT_EQ(deaths, 4);
}

TEST(BasicSpaceTest, OwningSpaceDeletesItsItems) {
  int deaths = 0;
  {
    pp::BasicSpace space;
    // With ownsItems set, the destructor deletes each stored item: three deaths for three inserts.
    space.ownsItems = true;
    for (int i = 0; i < 3; ++i) space.insert(new CountedParticle(&deaths));
  }
  EXPECT_EQ(deaths, 3);
}
