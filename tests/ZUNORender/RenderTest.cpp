#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "ZUNOPosterUpdate.h"
#include "ZUNORenderCamera.h"
#include "ZUNORenderer.h"
#include "ZUNOScene.h"

namespace {

// An axis-aligned box as twelve triangles, shown by one root node.
ZUNOScene BoxScene(const float lo[3], const float hi[3], const float colour[3]) {
  ZUNOScene scene;
  ZUNOSceneMesh mesh;
  for (int i = 0; i < 8; ++i) {
    mesh.positions.push_back((i & 1) ? hi[0] : lo[0]);
    mesh.positions.push_back((i & 2) ? hi[1] : lo[1]);
    mesh.positions.push_back((i & 4) ? hi[2] : lo[2]);
  }
  const uint32_t faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                 {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) mesh.indices.insert(mesh.indices.end(), f, f + 3);
  mesh.material = 0;
  ZUNOSceneMaterial material;
  for (int i = 0; i < 3; ++i) material.diffuse[i] = colour[i];
  scene.materials.push_back(material);
  scene.meshes.push_back(mesh);
  ZUNOSceneNode node;
  node.name = "box";
  node.meshes.push_back(0);
  scene.nodes.push_back(node);
  return scene;
}

bool IsBackground(const ZUNOImage& image, int x, int y) {
  const uint8_t* p = image.Pixel(x, y);
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

TEST(RenderCamera, DefaultCameraMatchesTheWrittenView) {
  // Box (0,0,0)-(10,20,20): centre (5,10,10), radius 15; the writer prints
  // the translation -22.208 -0.993 16.237 and the scale 0.033333.
  const float centre[3] = {5, 10, 10};
  const ZUNORenderCamera camera = ZUNORenderDefaultCamera(centre, 15.0f);
  EXPECT_NEAR(camera.cameraToWorld[9], -22.208, 5e-4);
  EXPECT_NEAR(camera.cameraToWorld[10], -0.993, 5e-4);
  EXPECT_NEAR(camera.cameraToWorld[11], 16.237, 5e-4);
  EXPECT_NEAR(camera.orthoScale, 0.033333, 1e-6);
  // The centre lands in the middle of the picture.
  const double world[3] = {5, 10, 10};
  double x = 0, y = 0;
  ASSERT_TRUE(ZUNORenderProject(camera, 800, 600, world, x, y));
  EXPECT_NEAR(x, 400, 0.05);
  EXPECT_NEAR(y, 300, 0.05);
}

TEST(RenderCamera, NamedViewsAreTheWrittenNamedViews) {
  // Box (0,0,0)-(10,20,20): the writer's objects 13 to 16 carry these
  // cameras (distance 30 from the centre (5, 10, 10)).
  const float lo[3] = {0, 0, 0}, hi[3] = {10, 20, 20}, grey[3] = {0.5f, 0.5f, 0.5f};
  const ZUNOScene scene = BoxScene(lo, hi, grey);
  struct Case {
    const char* name;
    double c2w[12];
  };
  const Case cases[] = {
      {"left", {0, 1, 0, 0, 0, 1, 1, 0, 0, -25, 10, 10}},
      {"top", {-1, 0, 0, 0, 1, 0, 0, 0, -1, 5, 10, 40}},
      {"front", {-1, 0, 0, 0, 0, 1, 0, 1, 0, 5, -20, 10}},
      {"iso", {0.707107, -0.707107, 0, -0.5, -0.5, 0.707107, -0.5, -0.5, -0.707107, 20, 25, 31.213}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZUNORenderCamera camera;
    std::string error;
    ASSERT_TRUE(ZUNORenderNamedCamera(scene, c.name, camera, error)) << error;
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(camera.cameraToWorld[i], c.c2w[i], 5e-4) << i;
    EXPECT_NEAR(camera.orthoScale, 1.0 / 30, 1e-6);
  }
}

TEST(RenderCamera, DefaultViewOfAnotherToolsFileIsItsOwnCamera) {
  const float lo[3] = {0, 0, 0}, hi[3] = {10, 20, 20}, grey[3] = {0.5f, 0.5f, 0.5f};
  ZUNOScene scene = BoxScene(lo, hi, grey);
  scene.hasCamera = true;
  const double c2w[12] = {0, 1, 0, 0, 0, 1, 1, 0, 0, -40, 10, 10};
  for (int i = 0; i < 12; ++i) scene.camera.cameraToWorld[i] = c2w[i];
  scene.camera.orthographic = false;
  scene.camera.fieldOfView = 40;
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "default", camera, error)) << error;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(camera.cameraToWorld[i], c2w[i]) << i;
  EXPECT_FALSE(camera.orthographic);
  EXPECT_EQ(camera.fieldOfView, 40);
  // The named views still frame the box.
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "left", camera, error)) << error;
  EXPECT_NEAR(camera.cameraToWorld[9], -25, 1e-3);
}

TEST(RenderCamera, ReadsTheViewBackFromOurObjects) {
  const std::string objects =
      "\r9 0 obj\r<</Type /3DView /CO 30.000 /XN(Default) /SA 23 0 R /LS 20 0 R /NA[] /NR true /P 18 0 R /RM 12 0 R "
      "/BG 11 0 R /IN(0879d927-87eb-417d-9365-0f68ad7a4617) /C2W[-0.374607 0.927184 0.00000000000000479971 "
      "0.192772 0.0778851 0.978148 0.906923 0.366421 -0.207912 -22.208 -0.993 16.237] /MS /M>>\rendobj\r"
      "\r18 0 obj\r<</FOV 859.200/OB/Min/OS 0.033333/Subtype/O>>\rendobj\r";
  ZUNORenderCamera camera;
  ASSERT_TRUE(ZUNORenderCameraFromOwnPDF(objects, camera));
  EXPECT_DOUBLE_EQ(camera.cameraToWorld[0], -0.374607);
  EXPECT_DOUBLE_EQ(camera.cameraToWorld[11], 16.237);
  EXPECT_TRUE(camera.orthographic);
  EXPECT_DOUBLE_EQ(camera.orthoScale, 0.033333);

  const std::string fixed =
      "\r9 0 obj\r<</Type /3DView /CO 898.472 /XN(Default) /C2W[0 0 0 0 0 0 0 0 0 0 0 0] /MS /M>>\rendobj\r"
      "\r18 0 obj\r<</Subtype /P /FOV 30.0/PS /Min>>\rendobj\r";
  EXPECT_FALSE(ZUNORenderCameraFromOwnPDF(fixed, camera));
  EXPECT_FALSE(ZUNORenderCameraFromOwnPDF("not a pdf", camera));
}

TEST(Render, APartTheColourOfTheBackgroundStandsOutFromIt) {
  // The front face of a box, seen square on, in the picture's middle.
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
  struct Case {
    const char* name;
    float part[3];
    float background[3];
  };
  const Case cases[] = {
      {"black on black", {0, 0, 0}, {0, 0, 0}},
      {"dark grey on black", {0.1f, 0.1f, 0.12f}, {0, 0, 0}},
      {"white on white", {1, 1, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZUNOScene scene = BoxScene(lo, hi, c.part);
    ZUNORenderCamera camera;
    std::string error;
    ASSERT_TRUE(ZUNORenderNamedCamera(scene, "front", camera, error)) << error;
    ZUNORenderOptions options;
    options.width = options.height = 100;
    for (int i = 0; i < 3; ++i) options.background[i] = c.background[i];
    ZUNOImage image;
    ASSERT_TRUE(ZUNORenderScene(scene, camera, options, image, error)) << error;
    // The background stays as given; the part differs from it clearly.
    const uint8_t* corner = image.Pixel(0, 0);
    const uint8_t* face = image.Pixel(50, 50);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(corner[i], static_cast<uint8_t>(c.background[i] * 255.0f + 0.5f)) << i;
      EXPECT_GT(std::abs(int(face[i]) - int(corner[i])), 60) << i;
    }
  }
  // A colour far from the background is lit as before: grey, square on, at full light.
  const float grey[3] = {0.5f, 0.5f, 0.5f};
  const ZUNOScene scene = BoxScene(lo, hi, grey);
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "front", camera, error)) << error;
  ZUNORenderOptions options;
  options.width = options.height = 100;
  options.background[0] = options.background[1] = options.background[2] = 0;
  ZUNOImage image;
  ASSERT_TRUE(ZUNORenderScene(scene, camera, options, image, error)) << error;
  EXPECT_EQ(image.Pixel(50, 50)[0], 128);
}

TEST(Render, FrontViewPutsTheCubeWhereTheCameraSays) {
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  const ZUNOScene scene = BoxScene(lo, hi, grey);
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "front", camera, error)) << error;
  ZUNORenderOptions options;
  options.width = 300;
  options.height = 200;
  ZUNOImage image;
  ASSERT_TRUE(ZUNORenderScene(scene, camera, options, image, error)) << error;
  // The front face spans x and z from -1 to 1; the sphere's diameter 2*sqrt(3)
  // fills the 200 pixels of the smaller side.
  const double half = 200.0 / (2.0 * std::sqrt(3.0));
  const double left = 150 - half, right = 150 + half, top = 100 - half, bottom = 100 + half;
  for (int x = 0; x < 300; ++x) {
    if (x + 1 < left - 1 || x > right + 1) {
      EXPECT_TRUE(IsBackground(image, x, 100)) << "column " << x;
    } else if (x > left + 1 && x + 1 < right - 1) {
      EXPECT_FALSE(IsBackground(image, x, 100)) << "column " << x;
    }
  }
  for (int y = 0; y < 200; ++y) {
    if (y + 1 < top - 1 || y > bottom + 1) {
      EXPECT_TRUE(IsBackground(image, 150, y)) << "row " << y;
    } else if (y > top + 1 && y + 1 < bottom - 1) {
      EXPECT_FALSE(IsBackground(image, 150, y)) << "row " << y;
    }
  }
  // Lit straight on by the headlight: the face shows its full colour.
  const uint8_t* centre = image.Pixel(150, 100);
  EXPECT_EQ(centre[0], 128);
  EXPECT_EQ(centre[1], 128);
  EXPECT_EQ(centre[2], 128);
}

TEST(Render, NearerSurfaceWinsWhateverTheDrawingOrder) {
  const float redColour[3] = {1, 0, 0}, blueColour[3] = {0, 0, 1};
  const float nearLo[3] = {-1, -3, -1}, nearHi[3] = {1, -2, 1};
  const float farLo[3] = {-2, 2, -2}, farHi[3] = {2, 3, 2};
  for (int order = 0; order < 2; ++order) {
    ZUNOScene near = BoxScene(nearLo, nearHi, redColour);
    ZUNOScene far = BoxScene(farLo, farHi, blueColour);
    ZUNOScene& first = order == 0 ? near : far;
    ZUNOScene& second = order == 0 ? far : near;
    // Merge the second box into the first scene.
    first.materials.push_back(second.materials[0]);
    second.meshes[0].material = 1;
    first.meshes.push_back(second.meshes[0]);
    second.nodes[0].meshes[0] = 1;
    first.nodes.push_back(second.nodes[0]);
    ZUNORenderCamera camera;
    std::string error;
    ASSERT_TRUE(ZUNORenderNamedCamera(first, "front", camera, error)) << error;
    ZUNORenderOptions options;
    options.width = options.height = 64;
    ZUNOImage image;
    ASSERT_TRUE(ZUNORenderScene(first, camera, options, image, error)) << error;
    const uint8_t* centre = image.Pixel(32, 32);
    EXPECT_GT(centre[0], 200) << "order " << order;
    EXPECT_EQ(centre[2], 0) << "order " << order;
  }
}

TEST(Render, VertexColoursAndDeterminism) {
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  ZUNOScene scene = BoxScene(lo, hi, grey);
  for (int i = 0; i < 8; ++i) scene.meshes[0].colors.insert(scene.meshes[0].colors.end(), {0, 1, 0, 1});
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "iso", camera, error)) << error;
  ZUNORenderOptions options;
  options.width = 120;
  options.height = 90;
  ZUNOImage a, b;
  ASSERT_TRUE(ZUNORenderScene(scene, camera, options, a, error));
  ASSERT_TRUE(ZUNORenderScene(scene, camera, options, b, error));
  EXPECT_EQ(a.rgb, b.rgb);
  const uint8_t* centre = a.Pixel(60, 45);
  EXPECT_EQ(centre[0], 0);
  EXPECT_GT(centre[1], 60);
  EXPECT_EQ(centre[2], 0);
}

TEST(Render, BandsMakeThePictureWhateverTheirHeightAndThreads) {
  // A box with vertex colours, and one big triangle across nearly every band
  // (kept in the list that all bands walk), partly behind the box.
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  ZUNOScene scene = BoxScene(lo, hi, grey);
  for (int i = 0; i < 8; ++i)
    scene.meshes[0].colors.insert(scene.meshes[0].colors.end(), {float(i & 1), float(i >> 1 & 1), 0.5f, 1});
  ZUNOSceneMesh big;
  big.positions = {-3, 0.5f, -1.6f, 3, 0.5f, -1.6f, 0, 0.5f, 1.7f};
  big.indices = {0, 1, 2};
  scene.meshes.push_back(big);
  scene.nodes[0].meshes.push_back(1);
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "iso", camera, error)) << error;
  struct Case {
    int bandRows;
    unsigned threads;
    int supersample;
  };
  const Case cases[] = {{1, 1, 1}, {7, 3, 1}, {16, 8, 1}, {500, 2, 1}, {5, 4, 2}, {64, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bandRows << " rows, " << c.threads << " threads, " << c.supersample
                                      << " samples");
    ZUNORenderOptions options;
    options.width = 150;
    options.height = 110;
    options.supersample = c.supersample;
    ZUNOImage whole;
    ASSERT_TRUE(ZUNORenderScene(scene, camera, options, whole, error)) << error;
    ZUNOImage banded;
    banded.rgb.assign(whole.rgb.size(), 0);
    std::vector<int> seen((options.height + c.bandRows - 1) / c.bandRows, 0);
    std::mutex lock;
    bool blankHasModel = false;
    bool outsideHasModel = false, blankHasColumns = false, narrowed = false;
    auto take = [&](const ZUNORenderBand& band, std::string&) {
      std::lock_guard<std::mutex> guard(lock);
      ++seen.at(band.index);
      for (int y = 0; y < band.rows; ++y) {
        const uint8_t* row = band.rgb + y * band.stride;
        std::memcpy(&banded.rgb[size_t(band.firstRow + y) * 150 * 3], row, 150 * 3);
        for (int x = 0; x < 150 * 3 && band.blank; ++x) blankHasModel = blankHasModel || row[x] != 255;
        // Outside the band's stated columns is background alone.
        for (int x = 0; x < 150; ++x)
          if (x < band.firstColumn || x > band.lastColumn)
            outsideHasModel = outsideHasModel || row[x * 3] != 255 || row[x * 3 + 1] != 255 || row[x * 3 + 2] != 255;
      }
      if (band.blank) blankHasColumns = blankHasColumns || band.firstColumn <= band.lastColumn;
      narrowed = narrowed || (!band.blank && (band.firstColumn > 0 || band.lastColumn < 149));
      return band.worker < c.threads;
    };
    ASSERT_TRUE(ZUNORenderSceneInBands(scene, camera, options, c.bandRows, c.threads, take, error)) << error;
    EXPECT_EQ(banded.rgb, whole.rgb);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size()));
    EXPECT_FALSE(blankHasModel);
    EXPECT_FALSE(outsideHasModel);
    EXPECT_FALSE(blankHasColumns);
    EXPECT_TRUE(narrowed) << "the model is narrower than the picture";
  }
  // A sink that gives up stops the drawing with its message.
  ZUNORenderOptions options;
  options.width = options.height = 64;
  auto refuse = [](const ZUNORenderBand& band, std::string& why) {
    why = "band " + std::to_string(band.index) + " refused";
    return band.index != 2;
  };
  EXPECT_FALSE(ZUNORenderSceneInBands(scene, camera, options, 8, 3, refuse, error));
  EXPECT_EQ(error, "band 2 refused");
  EXPECT_FALSE(ZUNORenderSceneInBands(scene, camera, options, 0, 1, refuse, error));
}

TEST(Render, ClosedMeshesLookTheSameWithTheFacesTheyTurnAwaySkipped) {
  // A closed box whose corners have colours of their own, so that a face
  // turned away would show other colours than the one in front of it.
  const float lo[3] = {-1, -2, -1}, hi[3] = {2, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  for (bool insideOut : {false, true}) {
    SCOPED_TRACE(insideOut ? "faces turned inwards" : "faces turned outwards");
    ZUNOScene closed = BoxScene(lo, hi, grey);
    ZUNOSceneMesh& mesh = closed.meshes[0];
    for (int i = 0; i < 8; ++i) mesh.colors.insert(mesh.colors.end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2), 1});
    if (insideOut)
      for (size_t t = 0; t < mesh.indices.size(); t += 3) std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
    // The same triangles as two open meshes: every face is drawn.
    ZUNOScene open = closed;
    ZUNOSceneMesh second = open.meshes[0];
    open.meshes[0].indices.resize(18);
    second.indices.erase(second.indices.begin(), second.indices.begin() + 18);
    open.meshes.push_back(second);
    open.nodes[0].meshes.push_back(1);
    for (const char* view : {"iso", "front", "top", "left"}) {
      SCOPED_TRACE(view);
      ZUNORenderCamera camera;
      std::string error;
      ASSERT_TRUE(ZUNORenderNamedCamera(closed, view, camera, error)) << error;
      ZUNORenderOptions options;
      options.width = 160;
      options.height = 120;
      options.supersample = 1;
      ZUNOImage skipped, drawn;
      ASSERT_TRUE(ZUNORenderScene(closed, camera, options, skipped, error)) << error;
      ASSERT_TRUE(ZUNORenderScene(open, camera, options, drawn, error)) << error;
      EXPECT_EQ(skipped.rgb, drawn.rgb);
    }
  }
}

TEST(Render, ThePosterPictureIsTheSameWhateverTheThreads) {
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  const ZUNOScene scene = BoxScene(lo, hi, grey);
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "iso", camera, error)) << error;
  ZUNORenderOptions options;
  options.width = 300;
  options.height = 200;
  options.supersample = 1;
  std::vector<uint8_t> one, several;
  ASSERT_TRUE(ZUNODrawPosterJPEG(scene, camera, options, 85, 1, one, error)) << error;
  ASSERT_TRUE(ZUNODrawPosterJPEG(scene, camera, options, 85, 5, several, error)) << error;
  EXPECT_EQ(one, several);
  // Kept threads, asked for more or fewer from one picture to the next.
  ZUNORenderWorkers workers;
  for (unsigned threads : {5u, 2u, 8u, 1u}) {
    SCOPED_TRACE(threads);
    ASSERT_TRUE(ZUNODrawPosterJPEG(scene, camera, options, 85, threads, several, error, &workers)) << error;
    EXPECT_EQ(one, several);
  }
  ASSERT_GT(one.size(), 4u);
  EXPECT_EQ(one[0], 0xFF);
  EXPECT_EQ(one[1], 0xD8);
  options.width = 0;
  EXPECT_FALSE(ZUNODrawPosterJPEG(scene, camera, options, 85, 2, one, error));
}

TEST(Render, RefusesWhatItCannotDraw) {
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  const ZUNOScene scene = BoxScene(lo, hi, grey);
  ZUNORenderCamera camera;
  std::string error;
  EXPECT_FALSE(ZUNORenderNamedCamera(scene, "sideways", camera, error));
  EXPECT_NE(error.find("sideways"), std::string::npos);
  EXPECT_FALSE(ZUNORenderNamedCamera(ZUNOScene(), "iso", camera, error));

  ASSERT_TRUE(ZUNORenderNamedCamera(scene, "iso", camera, error));
  ZUNOImage image;
  const int sizes[][3] = {{0, 10, 1}, {10, -1, 1}, {20000, 10, 1}, {16000, 16000, 1}, {10, 10, 0}};
  for (const auto& size : sizes) {
    ZUNORenderOptions options;
    options.width = size[0];
    options.height = size[1];
    options.supersample = size[2];
    EXPECT_FALSE(ZUNORenderScene(scene, camera, options, image, error)) << size[0] << "x" << size[1];
  }
  // Indices past the positions are passed over, not read.
  ZUNOScene broken = scene;
  broken.meshes[0].indices.push_back(1000);
  broken.meshes[0].indices.push_back(0);
  broken.meshes[0].indices.push_back(1);
  ZUNORenderOptions options;
  options.width = options.height = 32;
  EXPECT_TRUE(ZUNORenderScene(broken, camera, options, image, error));
}

// A decoded file may hold any float: triangles with coordinates that are not
// finite, or so far out that they cover the picture many times over, are
// drawn or passed over, never written outside the picture or looped over for
// ever; the sane part of the model still shows.
TEST(Render, WildCoordinatesAreDrawnSafely) {
  const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  const ZUNOScene sane = BoxScene(lo, hi, grey);
  ZUNORenderCamera camera;
  std::string error;
  ASSERT_TRUE(ZUNORenderNamedCamera(sane, "front", camera, error)) << error;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float wild[] = {nan, inf, -inf, 3e38f, -3e38f, 1e20f, -1e20f, 1e-38f};
  for (float value : wild) {
    for (int axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(std::to_string(value) + " on axis " + std::to_string(axis));
      ZUNOScene scene = sane;
      ZUNOSceneMesh odd = scene.meshes[0];
      for (size_t i = axis; i < odd.positions.size(); i += 6) odd.positions[i] = value;
      scene.meshes.push_back(odd);
      scene.nodes[0].meshes.push_back(1);
      for (int supersample : {1, 2}) {
        ZUNORenderOptions options;
        options.width = 64;
        options.height = 48;
        options.supersample = supersample;
        ZUNOImage image;
        if (ZUNORenderScene(scene, camera, options, image, error)) {
          ASSERT_EQ(image.rgb.size(), size_t(64) * 48 * 3);
        } else {
          EXPECT_FALSE(error.empty());
        }
      }
    }
  }
}

}  // namespace
