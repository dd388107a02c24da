#pragma once

struct TDeliveryActionContext;

// The delivery list's "Auto-receive ASN delivery": asks, receives in one transaction,
// then prints the container receipt without preview or dialog; true when the list
// should reload.
bool AutoReceiveASNDelivery(const TDeliveryActionContext &context);
