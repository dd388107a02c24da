-- Sun Couriers' hubs for the postal codes of the demo destinations.
INSERT INTO DESTHUBS (DESTHUBID, DESTHUBNO, COURIERID, POSTALCODE) VALUES
    (1, 'NGT Johannesburg North', 1, '2001'),
    (2, 'NGT Johannesburg North', 1, '2002'),
    (3, 'CPT Coastal', 1, '8001'),
    (4, 'BFN Inland', 1, '3201')
ON CONFLICT DO NOTHING;
DO $$ BEGIN
    PERFORM setval('gen_desthubid', greatest((SELECT max(DESTHUBID) FROM DESTHUBS), 1));
END $$;
