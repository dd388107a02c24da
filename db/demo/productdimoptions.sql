-- Three product dimension options, in millimetres and kilograms; the cube is
-- length / 1000 x width / 1000 x height / 1000.
INSERT INTO PRODUCTDIMOPTIONS (OPTIONID, OPTIONDESC, LENGTHMM, WIDTHMM, HEIGHTMM, CUBE, WEIGHTKG) VALUES
    (1, 'Folded garment', 300, 250, 20, 0.0015, 0.25),
    (2, 'Shoe box', 330, 210, 120, 0.008316, 1.1),
    (3, 'Small carton', 400, 300, 200, 0.024, 2.5)
ON CONFLICT DO NOTHING;
SELECT pg_temp.sync_sequence('gen_productdimoptions_id', 'productdimoptions', 'OPTIONID') \g /dev/null
