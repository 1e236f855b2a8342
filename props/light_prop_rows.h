#pragma once
// The factory rows of the lights, the signal fire and the water and ice props.
class ObjectClassRegistry;

// "Torch", "Campfire", "Firepot", "Firepot2", "OilLamp", "Candle", "Candle2", "Candle3",
// "Lantern", "Lamp", "SignalFire", "BTube", "GTube", "WaterSpout", "Ice".
void registerLightPropRows(ObjectClassRegistry& registry);
