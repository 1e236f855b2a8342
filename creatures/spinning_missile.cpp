/*
 * Draws a missile rolled about its heading, and searches the kill list for an object.
 */
#include "creatures/spinning_missile.h"

#include "engine/math/angle16.h"
#include "engine/math/matrix.h"
#include "objects/membership.h"
#include "objects/object_tasks.h"
#include "render/model_draw.h"

void SpinningMissile::drawSpinningMissile(uint64_t drawMask) {
    const float ch = cosAngle16(heading), sh = sinAngle16(heading);
    const float cs = cosAngle16(spin), ss = sinAngle16(spin);
    // Row one points along the heading, rows two and three are the side and up axes turned by spin
    // around it, and row four is the position.
    const Matrix43 m = {{{ch, sh, 0},
                         {-sh * cs, ch * cs, ss},
                         {sh * ss, -ch * ss, cs},
                         {position.x, position.y, position.z}}};
    drawModel(model, textures, &position, &m, nullptr, drawMask);
}

bool awaitsDeletion(const GameObject* object) {
    for (const MembershipLink* n = killList; n; n = n->next)
        if (n->owner == object) return true;
    return false;
}
