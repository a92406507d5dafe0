/*
 * Defines the one state object that the manager's parts share.
 */
#include "plant/manager/manager_state.h"

ManagerState manager;
