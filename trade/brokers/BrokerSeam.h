#pragma once
// What the broker programs enter into the shell's seams: the trade command's start of the
// default program, and the broker page of the settings dialog with its apply.
void RegisterBrokerSeams();
