#pragma once
// What a level load expects to find at the start of a test: the object pools, the link pool
// and the object manager started empty, one player, every player record a class-0 hero with
// 10 hit points and no object, and English texts.

namespace testsupport {

void prepareLevelLoad();

} // namespace testsupport
