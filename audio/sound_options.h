#pragma once
// Live volume options, linear factors (1.0 = full). The configuration record holds the
// saved copies; play start and the options screens reconcile the two.
extern float musicVolume;
extern float effectsVolume;
