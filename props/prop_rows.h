#pragma once
// The prop family's rows of the level object factory.
class ObjectClassRegistry;

// "Prop", "UserParamProp", "Gold", "ItemProp", "MetalCrateLrg", "MetalCrateSml", "PushPhysicsProp".
void registerPropRows(ObjectClassRegistry& registry);
