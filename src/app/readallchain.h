#pragma once

class Tool;

// Joins the read-all sequence to the channel chains and to the information request:
// the device replies start the first channel kind and give every kind its count; the
// end of the AO list arms Timer10, whose tick ends the read-all flag and runs "读取信息".
void WireReadAllChain(Tool &tool);
