#pragma once

class DeviceList;
class ReadAll;
class Tool;

// Creates the read-all sequence and the device-list operations (children of the tool)
// and wires them to the reply handler, the requests, Timer4, the device page, the
// module frames, the caption and the template store.
void WireReadAll(Tool &tool);

// The objects WireReadAll made; nullptr before.
ReadAll *readAllOf(Tool &tool);
DeviceList *deviceListOf(Tool &tool);
