#pragma once
// The item model tests' fixture: an installation whose "equipmnt.lmp" models are fixed up on a
// device the tests read the commands of and bound to the equipment model table; the tear-down
// unbinds them and puts back the view-projection.
#include "engine/lumps/lump_manager.h"
#include "engine/math/matrix.h"
#include "player/equipment_models.h"
#include "render/view.h"
#include "render/vif_model.h"
#include "tests/render/drawn_model.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace playertest {

class ItemModelTest : public ::testing::Test {
protected:
    // The command log's device, the installation and the model hooks; the view-projection kept.
    void openInstall(int32_t arenaBytes, int32_t generation) {
        log = std::make_unique<rendertest::ModelDrawLog>();
        keptViewProjection = viewProjection;
        install = std::make_unique<testsupport::LumpInstall>(arenaBytes, generation);
        installModelHooks();
    }
    void bindEquipment(const testsupport::LumpBuilder& equipment) {
        install->writeLump("equipmnt.lmp", equipment);
        bindEquipmentModels();
    }
    void TearDown() override {
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
        viewProjection = keptViewProjection;
        // The models' buffers go back while the device lives: the draws are dropped unrun.
        log->clear();
        freeLumpsDownTo(INT32_MAX);
        log->device.run();
        install.reset();
        log.reset();
    }

    std::unique_ptr<rendertest::ModelDrawLog> log;
    std::unique_ptr<testsupport::LumpInstall> install;
    Matrix44 keptViewProjection{};
};

} // namespace playertest
